#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <type_traits>

// What the client's two loopback listeners share: the browser sign-in callback (TCP on
// 127.0.0.1) and the activation channel (a per-user local socket or pipe). Their peers are
// short-lived and say little.
namespace loopback {

struct PeerLimits
{
    qint64 bufferBytes; // what one peer may have buffered
    int lifetimeMs;     // how long one peer may stay connected
    int peers;          // how many peers are held at once; more are closed at once
};

// Takes every pending connection of `server` (a QTcpServer or a QLocalServer, whose peers are
// its children). While fewer than `limits.peers` are held, caps what the peer may buffer,
// deletes it when it goes, aborts it after its lifetime, and hands it to `read` now and
// whenever more arrives, while `context` lives. Any further peer is closed at once, so that
// nobody can run the program out of descriptors by connecting.
template <typename Server, typename Read>
void acceptPeers(Server &server, const PeerLimits &limits, QObject *context, Read read)
{
    while (auto *peer = server.nextPendingConnection()) {
        using Peer = std::remove_pointer_t<decltype(peer)>;
        if (server.template findChildren<Peer *>(Qt::FindDirectChildrenOnly).size() >
            limits.peers) {
            peer->abort();
            delete peer;
            continue;
        }
        peer->setReadBufferSize(limits.bufferBytes);
        QObject::connect(peer, &Peer::disconnected, peer, &QObject::deleteLater);
        QTimer::singleShot(limits.lifetimeMs, peer, [peer] {
            peer->abort();
            peer->deleteLater();
        });
        QObject::connect(peer, &Peer::readyRead, context, [peer, read] { read(*peer); });
        read(*peer);
    }
}

// True for exactly 64 lowercase hexadecimal digits: a one-time sign-in code, a launch id.
bool isToken(const QByteArray &text);

} // namespace loopback
