#pragma once

#include <QString>

// Texts that come from outside (the account service, the tunnel engine) and are shown to the
// user: a text of megabytes would stall every frame that lays it out.
namespace TextLimit {

// The text itself when it has at most `limit` characters; otherwise its start, cut at the last
// whole character (grapheme) within the limit and followed by an ellipsis.
QString cut(const QString &text, qsizetype limit);

} // namespace TextLimit
