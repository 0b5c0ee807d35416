#pragma once

// Temporary stand-in until the policy branch lands: only the two operations the tunnel
// engine session calls, with their final signatures.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantList>

class TunnelPolicy
{
public:
    struct Profile
    {
        QByteArray address;
        QByteArray privateKey;
        QByteArray publicKey;
        QByteArray presharedKey;
        QByteArray endpoint;
        QByteArray allowedIps;
        QByteArray mtu;
    };

    static QString parseProfile(const QByteArray &text, Profile &profile);
    static QString executables(const QVariantList &games, const QStringList &ids,
                               QStringList &paths);
};
