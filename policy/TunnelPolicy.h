#pragma once

#include "platform/NetworkAddresses.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <vector>

// Checks the WireGuard profiles that the service hands out and turns the selected games and
// applications into the launch files that the tunnel engine routes. Holds no state of its own:
// every operation returns an empty string on success and a message for the user otherwise,
// and writes its output argument only on success.
class TunnelPolicy
{
public:
    // A checked WireGuard profile: the values of its lines as UTF-8, trimmed, case kept.
    struct Profile
    {
        QByteArray address;
        QByteArray privateKey;
        QByteArray publicKey;
        QByteArray presharedKey;
        QByteArray endpoint;
        QByteArray allowedIps; // "0.0.0.0/0" or "0.0.0.0/0,::/0", never the profile's own text
        QByteArray mtu;

        bool operator==(const Profile &) const = default;
    };

    TunnelPolicy() = delete;

    static QString parseProfile(const QByteArray &text, Profile &profile);
    static QString readProfile(const QString &path, Profile &profile);
    static QString executables(const QVariantList &games, const QStringList &ids,
                               QStringList &paths);

    // Test seam: the interface addresses that the public IPv6 check looks at. An empty
    // function gives the machine's own answer back.
    using IPv6AddressSource = std::function<std::vector<platform::IPv6Address>()>;
    static void setIPv6AddressSource(IPv6AddressSource source);

private:
    static bool keyValid(const QByteArray &key);
    static bool hasPublicIPv6();
};
