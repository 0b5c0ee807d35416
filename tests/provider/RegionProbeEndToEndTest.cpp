// The region test with every real part: the account client against the fake account service,
// the real tovrin-hopmeter beside the test program, and WireGuard nodes on loopback (the
// responder role of the project's own WireGuard library).
#include "account/AccountSession.h"
#include "app/Startup.h"
#include "provider/ClientProvider.h"
#include "support/FakeAccountService.h"
#include "support/TestEnvironment.h"

#include "wireguard/Crypto.h"
#include "wireguard/Responder.h"

#include <QJsonArray>
#include <QTest>

#include <map>
#include <memory>

namespace {

QString base64(const wireguard::Key &key)
{
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(key.data()), qsizetype(key.size())).toBase64());
}

// One WireGuard node on loopback that knows the client's key.
struct Node
{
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
    const wireguard::Key psk = wireguard::Crypto::generatePrivateKey();
    std::map<QString, std::unique_ptr<Node>> nodes;
    for (const char *id : {"fra-1", "fra-2", "fra-dead"})
        nodes[QString::fromLatin1(id)] = std::make_unique<Node>(clientPublic, psk);
    for (const auto &[id, node] : nodes)
        QVERIFY(node->responder.isRunning());
    nodes["fra-dead"]->responder.setSilent(true);

    FakeAccountService service;
    service.acceptSignIn();
    QJsonArray servers;
    for (const char *id : {"fra-1", "fra-dead", "fra-2"})
        servers.append(QJsonObject{{"id", id}, {"name", id}, {"region", "EU"}});
    servers.append(QJsonObject{{"id", "nyc-1"}, {"name", "nyc-1"}, {"region", "US"}});
    service.setAnswer("servers", FakeAccountService::Answer::json({{"servers", servers}}));
    service.setResponder("game-profile", [&](const FakeAccountService::Request &request) {
        const QString id = request.json().value("server").toString();
        const Node &node = *nodes.at(id);
        const QString profile =
            QStringLiteral("[Interface]\nPrivateKey = %1\nAddress = 10.9.0.2/32, fd09::2/128\n\n"
                           "[Peer]\nPublicKey = %2\nPresharedKey = %3\nEndpoint = %4\n"
                           "AllowedIPs = 0.0.0.0/0, ::/0\n")
                .arg(base64(clientPrivate), base64(node.responder.publicKey()), base64(psk),
                     QString::fromStdString(node.responder.endpoint()));
        return FakeAccountService::Answer::json({{"profile", profile}});
    });

    qputenv("TOVRIN_API_ORIGIN", service.origin().toUtf8());
    ClientProvider provider;
    AccountSession account;
    Startup::connectClient(provider, account);
    account.signIn("player", "secret");
    QTRY_VERIFY_WITH_TIMEOUT(provider.model()["servers"].toList().size() == 4, 5000);

    provider.testRegion("EU");
    QCOMPARE(provider.model()["probeRoute"].toString(), QStringLiteral("fra-1"));
    // The silent node costs the probe its three full attempts.
    QTRY_VERIFY_WITH_TIMEOUT(provider.model()["probeRoute"].toString().isEmpty(), 30000);

    const QVariantMap pings = provider.model()["regionPings"].toMap();
    QCOMPARE(pings.keys(), QStringList({"fra-1", "fra-2", "fra-dead"}));
    for (const QString live : {"fra-1", "fra-2"}) {
        const QVariantMap result = pings[live].toMap();
        QCOMPARE(result.keys(), QStringList({"ms", "replies"}));
        QCOMPARE(result["replies"].toInt(), 3);
        QVERIFY(result["ms"].toInt() >= 1);
        // Every handshake was confirmed by the probe's keepalive.
        QVERIFY(nodes.at(live)->responder.waitForConfirmedSessions(3, std::chrono::seconds(2)));
    }
    QCOMPARE(pings["fra-dead"].toMap(), QVariantMap({{"ms", -1}, {"replies", 0}}));

    const QString recommended = provider.model()["recommendedRoute"].toString();
    QVERIFY2(recommended == "fra-1" || recommended == "fra-2", qPrintable(recommended));
    const int otherMs = pings[recommended == "fra-1" ? "fra-2" : "fra-1"].toMap()["ms"].toInt();
    QVERIFY(pings[recommended].toMap()["ms"].toInt() <= otherMs);
}

QTEST_GUILESS_MAIN(RegionProbeEndToEndTest)
#include "RegionProbeEndToEndTest.moc"
