#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <type_traits>

// What the client's two loopback listeners share: the browser sign-in callback (TCP on
// 127.0.0.1) and the activation channel (a per-user local socket or pipe). Their peers are
// short-lived and say little.
namespace loopback {

// Takes every pending connection of `server` (a QTcpServer or a QLocalServer): caps what the
// peer may buffer at `bufferLimit` bytes, deletes it when it goes, aborts it after
// `lifetimeMs`, and hands it to `read` now and whenever more arrives, while `context` lives.
template <typename Server, typename Read>
void acceptPeers(Server &server, qint64 bufferLimit, int lifetimeMs, QObject *context, Read read)
{
    while (auto *peer = server.nextPendingConnection()) {
        using Peer = std::remove_pointer_t<decltype(peer)>;
        peer->setReadBufferSize(bufferLimit);
        QObject::connect(peer, &Peer::disconnected, peer, &QObject::deleteLater);
        QTimer::singleShot(lifetimeMs, peer, [peer] {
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
