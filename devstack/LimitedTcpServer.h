#pragma once

#include <QTcpServer>

// The listening socket of the stack's HTTP server, with the limits Qt HTTP Server 6.4 does not
// set itself: it keeps every request it reads whole in memory, accepts headers of any size and
// keeps idle connections open forever; and when an accept fails (the process is out of
// descriptors) Qt may pause accepting without resuming it: here it resumes after a short pause.
//
// Per connection, the bytes received since the last answer was written are counted: more than
// headLimit before the end of the head, or more than requestLimit in all, closes the
// connection at once. A connection that moves nothing for the idle time is closed. At most
// connectionLimit connections are open at a time: at the limit accepting pauses until one
// closes (a client already queued then is closed at once, the others wait in the listen
// queue), so connections never use up the process's descriptors.
class LimitedTcpServer : public QTcpServer
{
    Q_OBJECT

public:
    static constexpr qint64 headLimit = 16 * 1024;
    static constexpr qint64 requestLimit = 256 * 1024;
    static constexpr int connectionLimit = 64;
    static constexpr int defaultIdleMs = 30000;
    static constexpr int acceptRetryMs = 250;

    explicit LimitedTcpServer(int idleMs = defaultIdleMs, QObject *parent = nullptr);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void watch(QTcpSocket *socket);
    void connectionClosed();
    void acceptFailed();

    int idleMs;
    int open = 0;
};
