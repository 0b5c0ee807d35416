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
    int peers;          // how many peers are held at once; a newcomer past that ends the oldest
};

// Takes every pending connection of `server` (a QTcpServer or a QLocalServer, whose peers are
// its children): caps what the peer may buffer, deletes it when it goes, aborts it after its
// lifetime, and hands it to `read` now and whenever more arrives, while `context` lives. At
// most `limits.peers` are held, so that nobody can run the program out of descriptors by
// connecting; past that the oldest peer is closed, so that idle connections held by someone
// else cannot keep the browser or a later copy out.
template <typename Server, typename Read>
void acceptPeers(Server &server, const PeerLimits &limits, QObject *context, Read read)
{
    while (auto *peer = server.nextPendingConnection()) {
        using Peer = std::remove_pointer_t<decltype(peer)>;
        const QList<Peer *> held = server.template findChildren<Peer *>(Qt::FindDirectChildrenOnly);
        if (held.size() > limits.peers && held.first() != peer) {
            Peer *oldest = held.first(); // children keep the order they were made in
            // Out of the count at once, deleted once its own signals are done with it.
            oldest->setParent(nullptr);
            oldest->abort();
            oldest->deleteLater();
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
