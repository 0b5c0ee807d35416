// The region test with every real part: the account client against the fake account service,
// the real tovrin-hopmeter beside the test program, and WireGuard nodes on loopback (the
// responder role of the project's own WireGuard library).
#include "support/FakeAccountService.h"
#include "support/Fixtures.h"
#include "support/TestEnvironment.h"
#include "support/WiredClient.h"

#include "wireguard/Crypto.h"
#include "wireguard/Responder.h"

#include <QJsonArray>
#include <QTest>

#include <map>
#include <memory>

namespace {

using Fixtures::base64;

// One WireGuard node on loopback that knows the client's key.
struct Node
{
    // Each node generates its own private key, so the nodes differ in public key while they share
    // the client's key and the preshared key.
    Node(const wireguard::Key &clientPublic, const wireguard::Key &psk)
        : responder({wireguard::Crypto::generatePrivateKey(), clientPublic, psk})
    {}

    wireguard::Responder responder;
};

} // namespace

class RegionProbeEndToEndTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestEnvironment::isolateSettings(); }
    void measuresEveryNodeWithRealHandshakes();
};

void RegionProbeEndToEndTest::measuresEveryNodeWithRealHandshakes()
{
    const wireguard::Key clientPrivate = wireguard::Crypto::generatePrivateKey();
    const wireguard::Key clientPublic = wireguard::Crypto::publicKey(clientPrivate);
    // A WireGuard preshared key is any 32-byte value, so the private key generator serves for it
    // too.
    const wireguard::Key psk = wireguard::Crypto::generatePrivateKey();
    std::map<QString, std::unique_ptr<Node>> nodes;
    for (const char *id : {"fra-1", "fra-2", "fra-dead"})
        nodes[QString::fromLatin1(id)] = std::make_unique<Node>(clientPublic, psk);
    // A responder that failed to start would look just like the silent node, so all three are
    // checked before one is silenced.
    for (const auto &[id, node] : nodes)
        QVERIFY(node->responder.isRunning());
    nodes["fra-dead"]->responder.setSilent(true);

    FakeAccountService service;
    service.acceptSignIn();
    QJsonArray servers;
    // The silent node stands in the middle of the list, so fra-2 also shows that the silence
    // before it does not end the test.
    for (const char *id : {"fra-1", "fra-dead", "fra-2"})
        servers.append(Fixtures::node(id, id, "EU"));
    // This server has no Node, and the profile answer below would throw in nodes.at() if the probe
    // asked for it.
    servers.append(Fixtures::node("nyc-1", "nyc-1", "US"));
    service.setAnswer("servers", FakeAccountService::Answer::json({{"servers", servers}}));
    // The profiles differ only in endpoint and node key. The captured nodes and keys are declared
    // before the service, so they outlive this callback.
    service.setResponder("game-profile", [&](const FakeAccountService::Request &request) {
        const QString id = request.json().value("server").toString();
        const Node &node = *nodes.at(id);
        const QByteArray profile = Fixtures::wireGuardProfile(
            QByteArray::fromStdString(node.responder.endpoint()), base64(clientPrivate),
            base64(node.responder.publicKey()), base64(psk));
        return FakeAccountService::Answer::json({{"profile", QString::fromLatin1(profile)}});
    });

    qputenv("TOVRIN_API_ORIGIN", service.origin().toUtf8());
    WiredClient client;
    ClientProvider &provider = client.provider;
    QVERIFY(client.signIn(4));

    provider.testRegion("EU");
    // No event loop runs between the call and this check, so testRegion itself must set the first
    // route. An empty probeRoute later marks the end.
    QCOMPARE(provider.model()["probeRoute"].toString(), QStringLiteral("fra-1"));
    // The silent node costs the probe its three full attempts.
    QTRY_VERIFY_WITH_TIMEOUT(provider.model()["probeRoute"].toString().isEmpty(), 30000);

    const QVariantMap pings = provider.model()["regionPings"].toMap();
    // QVariantMap sorts its keys, so this order is alphabetical and not the order of the server
    // list.
    QCOMPARE(pings.keys(), QStringList({"fra-1", "fra-2", "fra-dead"}));
    for (const QString live : {"fra-1", "fra-2"}) {
        const QVariantMap result = pings[live].toMap();
        QCOMPARE(result.keys(), QStringList({"ms", "replies"}));
        QCOMPARE(result["replies"].toInt(), 3);
        // Loopback may answer in under a millisecond, yet a live node must still show at least 1.
        QVERIFY(result["ms"].toInt() >= 1);
        // Every handshake was confirmed by the probe's keepalive.
        QVERIFY(nodes.at(live)->responder.waitForConfirmedSessions(3, std::chrono::seconds(2)));
    }
    QCOMPARE(pings["fra-dead"].toMap(), QVariantMap({{"ms", -1}, {"replies", 0}}));

    const QString recommended = provider.model()["recommendedRoute"].toString();
    QVERIFY2(recommended == "fra-1" || recommended == "fra-2", qPrintable(recommended));
    const int otherMs = pings[recommended == "fra-1" ? "fra-2" : "fra-1"].toMap()["ms"].toInt();
    // Equal times are allowed: with 1 ms for both nodes, either may be recommended.
    QVERIFY(pings[recommended].toMap()["ms"].toInt() <= otherMs);
}

QTEST_GUILESS_MAIN(RegionProbeEndToEndTest)
#include "RegionProbeEndToEndTest.moc"
