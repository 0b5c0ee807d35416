// The development tunnel engine against a wireguard-go node in a network namespace (root only):
// it completes real handshakes with another WireGuard implementation and reports the round
// trip, and it exits once its standard input closes.
#include "support/WireGuardGoNode.h"

#include "wireguard/Crypto.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <unistd.h>

namespace {

QByteArray base64(const wireguard::Key &key)
{
    return QByteArray(reinterpret_cast<const char *>(key.data()), qsizetype(key.size())).toBase64();
}

} // namespace

class DevEngineInteropTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void connectsToWireGuardGo();
};

void DevEngineInteropTest::initTestCase()
{
    QVERIFY(wireguard::Crypto::initialise());
    if (geteuid() != 0)
        QSKIP("network namespaces need root");
    for (const char *name : {"ip", "wg", "wireguard-go"}) {
        if (WireGuardGoNode::tool(name).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(name)));
    }
}

void DevEngineInteropTest::connectsToWireGuardGo()
{
    const wireguard::Key nodePrivate = wireguard::Crypto::generatePrivateKey();
    const wireguard::Key clientPrivate = wireguard::Crypto::generatePrivateKey();
    WireGuardGoNode node;
    QString reason;
    QVERIFY2(node.start(base64(nodePrivate), base64(wireguard::Crypto::publicKey(clientPrivate)),
                        reason),
             qPrintable(reason));

    const QString profile =
        QStringLiteral("[Interface]\nPrivateKey = %1\nAddress = 10.78.0.2/32, fd78::2/128\n\n"
                       "[Peer]\nPublicKey = %2\nEndpoint = 127.0.0.1:%3\n"
                       "AllowedIPs = 0.0.0.0/0, ::/0\n")
            .arg(QString::fromLatin1(base64(clientPrivate)),
                 QString::fromLatin1(base64(wireguard::Crypto::publicKey(nodePrivate))))
            .arg(node.port);
    QProcess engine;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TOVRIN_DEV_TUNNEL_INTERVAL_MS"), QStringLiteral("300"));
    engine.setProcessEnvironment(environment);
    node.startInNamespace(engine, QCoreApplication::applicationDirPath() + "/tovrin-tunnel");
    QVERIFY(engine.waitForStarted());
    engine.write(QJsonDocument(QJsonObject{{"paths", QJsonArray()}, {"wireguard", profile}})
                     .toJson(QJsonDocument::Compact) +
                 '\n');

    QJsonObject status;
    QVERIFY(QTest::qWaitFor(
        [&] {
            while (engine.canReadLine())
                status = QJsonDocument::fromJson(engine.readLine()).object();
            return status.contains("connected") || status.contains("error") ||
                   engine.state() == QProcess::NotRunning;
        },
        10000));
    QVERIFY2(status.value("connected").toBool(), QJsonDocument(status).toJson().constData());
    QVERIFY(status.value("rtt").toInt() >= 1);
    // wireguard-go records a handshake only once the engine's keepalive confirmed it.
    QTRY_VERIFY(node.latestHandshake() > 0);

    engine.closeWriteChannel();
    QVERIFY(engine.waitForFinished(1000));
    QCOMPARE(engine.exitCode(), 0);
}

QTEST_GUILESS_MAIN(DevEngineInteropTest)
#include "DevEngineInteropTest.moc"
