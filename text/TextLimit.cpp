#include "text/TextLimit.h"

#include <QTextBoundaryFinder>

QString TextLimit::cut(const QString &text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    // Only the start is examined: whether `limit` is a boundary depends on the characters on
    // either side of it.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text.left(limit + 1));
    graphemes.setPosition(limit);
    const qsizetype end = graphemes.isAtBoundary() ? limit : graphemes.toPreviousBoundary();
    return text.left(qMax<qsizetype>(end, 0)) + QChar(0x2026);
}
