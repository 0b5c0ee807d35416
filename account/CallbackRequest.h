#pragma once

#include <QByteArray>
#include <QUrl>

// What the loopback callback reads from the head of a browser's request: the request line's
// method and target, the one-time code and state of the target's query, and whether a Host
// line names the listener (127.0.0.1 and its port).
struct CallbackRequest
{
    QByteArray method;
    QUrl target;
    QByteArray code;
    QByteArray state;
    bool hostMatches = false;

    // The head up to its blank line, as the browser sent it; port is the listener's own.
    static CallbackRequest parse(const QByteArray &head, quint16 port);
};
