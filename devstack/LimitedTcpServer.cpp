#include "LimitedTcpServer.h"

#include <QTcpSocket>
#include <QTimer>

#include <memory>

#include <unistd.h>

namespace {

// What is known of the request being received on one connection.
struct Incoming
{
    qint64 received = 0;
    qint64 headLength = -1; // bytes up to the end of the head, once it has been seen
    QByteArray tail;        // the last bytes seen, to find a head end split across reads
};

// Counts what has just arrived; false when it breaks a limit.
bool withinLimits(Incoming &incoming, const QByteArray &fresh)
{
    if (incoming.headLength < 0) {
        const QByteArray seen = incoming.tail + fresh;
        const qsizetype end = seen.indexOf("\r\n\r\n");
        if (end >= 0)
            incoming.headLength = incoming.received - incoming.tail.size() + end + 4;
        incoming.tail = seen.right(3);
    }
    incoming.received += fresh.size();
    if (incoming.headLength < 0)
        return incoming.received <= LimitedTcpServer::headLimit;
    return incoming.headLength <= LimitedTcpServer::headLimit &&
           incoming.received <= LimitedTcpServer::requestLimit;
}

} // namespace

LimitedTcpServer::LimitedTcpServer(int idleMs, QObject *parent) : QTcpServer(parent), idleMs(idleMs)
{
    connect(this, &QTcpServer::acceptError, this, &LimitedTcpServer::acceptFailed);
}

// Qt has paused accepting; once descriptors may be free again, accepting goes on, unless the
// connection limit paused it and a closing connection will resume it.
void LimitedTcpServer::acceptFailed()
{
    QTimer::singleShot(acceptRetryMs, this, [this] {
        if (open < connectionLimit)
            resumeAccepting();
    });
}

void LimitedTcpServer::incomingConnection(qintptr descriptor)
{
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        ::close(int(descriptor)); // not taken by the socket
        return;
    }
    // Qt goes on accepting what is queued even once accepting is paused; those are closed.
    if (open >= connectionLimit) {
        delete socket;
        return;
    }
    if (++open == connectionLimit)
        pauseAccepting();
    connect(socket, &QObject::destroyed, this, &LimitedTcpServer::connectionClosed);
    // Connected before the HTTP server connects its own reader, so the limits are checked
    // before it reads.
    watch(socket);
    addPendingConnection(socket);
}

void LimitedTcpServer::connectionClosed()
{
    if (open-- == connectionLimit)
        resumeAccepting();
}

void LimitedTcpServer::watch(QTcpSocket *socket)
{
    auto *idle = new QTimer(socket);
    idle->setSingleShot(true);
    idle->start(idleMs);
    connect(idle, &QTimer::timeout, socket, &QTcpSocket::abort);

    auto incoming = std::make_shared<Incoming>();
    connect(socket, &QTcpSocket::bytesWritten, socket, [this, idle, incoming] {
        idle->start(idleMs);
        *incoming = Incoming();
    });
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket, idle, incoming] {
        idle->start(idleMs);
        if (withinLimits(*incoming, socket->peek(socket->bytesAvailable())))
            return;
        // Nothing more of this connection is read: the HTTP server's reader goes too.
        disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
        socket->abort();
    });
}
