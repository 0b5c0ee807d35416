/*
 * Builds the JSON and WireGuard text that tests feed to the client, and takes a ClientProvider
 * through sign-in without a network. The JSON helpers nest: route goes into node, node into
 * serverList. signInWithServers builds on signIn, whose request id it must hand back with the
 * server list.
 */
#include "support/Fixtures.h"

#include "provider/ClientProvider.h"

#include <QSignalSpy>

namespace Fixtures {

QJsonObject node(const QString &id, const QString &name, const QString &region)
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("name"), name},
            {QStringLiteral("region"), region}};
}

QJsonObject route(const QString &id, const QString &name)
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("name"), name}};
}

QJsonObject serverList(const QJsonArray &nodes)
{
    return {{QStringLiteral("servers"), nodes}};
}

QJsonArray twoNodes()
{
    QJsonObject frankfurt = node(QStringLiteral("fra-1"), QStringLiteral("Frankfurt"));
    frankfurt.insert(QStringLiteral("excluded_games"), QJsonArray{QStringLiteral("valorant")});
    frankfurt.insert(QStringLiteral("routes"),
                     QJsonArray{route(QStringLiteral("fra-1-a"), QStringLiteral("A")),
                                route(QStringLiteral("fra-1-b"), QStringLiteral("B"))});
    frankfurt.insert(QStringLiteral("load"), 0.5);
    // Built by hand instead of with node(), whose default would add a region: this entry shows a
    // node with nothing but id and name.
    return {frankfurt, QJsonObject{{QStringLiteral("id"), QStringLiteral("ist-1")},
                                   {QStringLiteral("name"), QStringLiteral("Istanbul")}}};
}

QByteArray base64(const wireguard::Key &key)
{
    return QByteArray(reinterpret_cast<const char *>(key.data()), qsizetype(key.size())).toBase64();
}

QByteArray fixedKey(char byte)
{
    // 32 bytes become 44 base64 characters, the last one padding.
    return QByteArray(32, byte).toBase64();
}

QByteArray wireGuardProfile(const QByteArray &endpoint, const QByteArray &privateKey,
                            const QByteArray &publicKey, const QByteArray &presharedKey)
{
    QByteArray profile =
        "[Interface]\nPrivateKey = " + privateKey +
        "\nAddress = 10.8.0.2/32, fd00::2/128\n\n[Peer]\nPublicKey = " + publicKey + '\n';
    // Without a preshared key the whole line is left out, rather than written with an empty value.
    if (!presharedKey.isEmpty())
        profile += "PresharedKey = " + presharedKey + '\n';
    return profile + "Endpoint = " + endpoint + "\nAllowedIPs = 0.0.0.0/0, ::/0\n";
}

quint64 signIn(ClientProvider &provider, const QString &username)
{
    // The spy must be in place before setAccount, since a request emitted during that call would
    // otherwise be missed. Nothing here waits, so a request sent later from the event loop is not
    // seen and gives 0.
    QSignalSpy requests(&provider, &ClientProvider::requestServers);
    provider.setAccount(true, username);
    return requests.size() == 1 ? requests.constFirst().constFirst().toULongLong() : 0;
}

bool signInWithServers(ClientProvider &provider, const QVariantList &servers,
                       const QString &username)
{
    const quint64 request = signIn(provider, username);
    if (request == 0)
        return false;
    provider.receiveServers(request, servers, QString());
    return true;
}

QStringList offeredIds(const ClientProvider &provider)
{
    QStringList ids;
    // An entry without an id adds an empty string, so the list keeps one item per server entry.
    for (const QVariant &entry : provider.model().value(QStringLiteral("servers")).toList())
        ids.append(entry.toMap().value(QStringLiteral("id")).toString());
    return ids;
}

} // namespace Fixtures
