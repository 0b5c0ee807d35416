#pragma once

#include "NodeNetwork.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// The connection grants handed out by "game-profile": each one a fresh client key pair and
// tunnel address, made a peer of its node for as long as the grant lives. A grant lives for
// the configured lifetime and is extended by every renewal; an expired or revoked grant
// leaves its node, so its key stops working there.
class GrantBook
{
public:
    GrantBook(NodeNetwork &network, int lifetimeSeconds);
    ~GrantBook();

    // The WireGuard profile of a new grant over this route (or node) id, or an empty string
    // when the id names no route.
    QString grant(const QByteArray &token, const QString &username, const QString &routeId);
    // Extends the newest live grant of this token for the route; false when there is none.
    bool renew(const QByteArray &token, const QString &routeId);
    void revokeToken(const QByteArray &token);
    // Drops the grants whose time has passed; the stack calls it every second.
    void expire();
    int liveGrants() const { return int(grants.size()); }

private:
    struct Grant
    {
        QByteArray token;
        QString routeId;
        DevNode *node = nullptr;
        wireguard::Key clientPublic{};
        QDateTime expires;
    };

    void drop(const Grant &grant);
    QString tunnelAddresses();

    NodeNetwork &network;
    int lifetimeSeconds;
    QList<Grant> grants;
    quint32 addressCounter = 0;
};
