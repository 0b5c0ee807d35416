/*
 * Turns a request for a route into a WireGuard peer with a limited life. A grant generates a key
 * pair, registers the public half at the node, and returns the private half inside the profile
 * text; the list keeps only the public key, to remove the peer later. Grants hold plain pointers
 * to nodes, so the network must keep its nodes for as long as grants exist.
 */
#include "GrantBook.h"

#include "wireguard/Crypto.h"

namespace {

QByteArray base64(const wireguard::Key &key)
{
    return QByteArray(reinterpret_cast<const char *>(key.data()), qsizetype(key.size())).toBase64();
}

} // namespace

GrantBook::GrantBook(NodeNetwork &network, int lifetimeSeconds)
    : network(network), lifetimeSeconds(lifetimeSeconds)
{}

GrantBook::~GrantBook()
{
    for (const Grant &grant : std::as_const(grants))
        drop(grant);
}

QString GrantBook::tunnelAddresses()
{
    // Each grant gets its own addresses inside the node's tunnel networks.
    const quint32 n = addressCounter++ % (250 * 250);
    return QStringLiteral("10.77.%1.%2/32, fd77::%3/128")
        .arg(n / 250)
        .arg(n % 250 + 2)
        .arg(n + 2, 0, 16);
}

QString GrantBook::grant(const QByteArray &token, const QString &username, const QString &routeId)
{
    Q_UNUSED(username);
    DevNode *node = network.nodeFor(routeId.toStdString());
    if (!node)
        return {};
    wireguard::Key clientPrivate = wireguard::Crypto::generatePrivateKey();
    const wireguard::Key clientPublic = wireguard::Crypto::publicKey(clientPrivate);
    const QString addresses = tunnelAddresses();
    if (!node->addPeer(clientPublic, addresses.toStdString())) {
        wireguard::Crypto::wipe(clientPrivate);
        return {};
    }
    grants.append({token, routeId, node, clientPublic,
                   QDateTime::currentDateTimeUtc().addSecs(lifetimeSeconds)});

    const QString profile =
        QStringLiteral("[Interface]\nPrivateKey = %1\nAddress = %2\nDNS = 10.77.0.1\n\n"
                       "[Peer]\nPublicKey = %3\nEndpoint = 127.0.0.1:%4\n"
                       "AllowedIPs = 0.0.0.0/0, ::/0\nPersistentKeepalive = 25\n")
            .arg(QString::fromLatin1(base64(clientPrivate)), addresses,
                 QString::fromLatin1(base64(node->publicKey())))
            .arg(node->portOf(routeId.toStdString()));
    wireguard::Crypto::wipe(clientPrivate);
    return profile;
}

bool GrantBook::renew(const QByteArray &token, const QString &routeId)
{
    // Expiring first keeps a grant that lapsed since the last timer tick from being revived. The
    // new lifetime counts from now: with 300 seconds, a renewal at second 200 lasts until 500, not
    // 600.
    expire();
    for (auto grant = grants.rbegin(); grant != grants.rend(); ++grant) {
        if (grant->token == token && grant->routeId == routeId) {
            grant->expires = QDateTime::currentDateTimeUtc().addSecs(lifetimeSeconds);
            return true;
        }
    }
    return false;
}

void GrantBook::revokeToken(const QByteArray &token)
{
    // Walking backwards means a removal shifts only entries already visited. The peer is dropped
    // first, while the reference into the list is still valid.
    for (qsizetype i = grants.size() - 1; i >= 0; --i) {
        if (grants.at(i).token == token) {
            drop(grants.at(i));
            grants.removeAt(i);
        }
    }
}

void GrantBook::expire()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (qsizetype i = grants.size() - 1; i >= 0; --i) {
        if (grants.at(i).expires <= now) {
            drop(grants.at(i));
            grants.removeAt(i);
        }
    }
}

void GrantBook::drop(const Grant &grant)
{
    grant.node->removePeer(grant.clientPublic);
}
