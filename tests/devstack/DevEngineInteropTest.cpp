// The development tunnel engine against a wireguard-go node in a network namespace (root only):
// it completes real handshakes with another WireGuard implementation and reports the round
// trip, and it exits once its standard input closes.
#include "support/Fixtures.h"
#include "support/WireGuardGoNode.h"

#include "wireguard/Crypto.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <unistd.h>

using Fixtures::base64;

class DevEngineInteropTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void connectsToWireGuardGo();
};

// A skip here skips the whole test class, so a machine without root rights or without one of the
// tools reports a skip and not a failure.
void DevEngineInteropTest::initTestCase()
{
    QVERIFY(wireguard::Crypto::initialise());
    if (geteuid() != 0)
        QSKIP("network namespaces need root");
    for (const char *name : {"ip", "wg", "wireguard-go"})
        if (WireGuardGoNode::tool(name).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(name)));
}

void DevEngineInteropTest::connectsToWireGuardGo()
{
    const wireguard::Key nodePrivate = wireguard::Crypto::generatePrivateKey();
    const wireguard::Key clientPrivate = wireguard::Crypto::generatePrivateKey();
    WireGuardGoNode node;
    QString reason;
    // Each side gets its own private key and the public key of the other: the node learns the
    // client's here, and the profile below carries the node's.
    QVERIFY2(node.start(base64(nodePrivate), base64(wireguard::Crypto::publicKey(clientPrivate)),
                        reason),
             qPrintable(reason));

    const QString profile = QString::fromLatin1(Fixtures::wireGuardProfile(
        "127.0.0.1:" + QByteArray::number(node.port), base64(clientPrivate),
        base64(wireguard::Crypto::publicKey(nodePrivate))));
    QProcess engine;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TOVRIN_DEV_TUNNEL_INTERVAL_MS"), QStringLiteral("300"));
    engine.setProcessEnvironment(environment);
    node.startInNamespace(engine, QCoreApplication::applicationDirPath() + "/tovrin-tunnel");
    QVERIFY(engine.waitForStarted());
    // The request is one line of compact JSON ended by a newline. The channel stays open
    // afterwards, because closing it is what tells the engine to exit.
    engine.write(QJsonDocument(QJsonObject{{"paths", QJsonArray()}, {"wireguard", profile}})
                     .toJson(QJsonDocument::Compact) +
                 '\n');

    QJsonObject status;
    // Reads whole lines only and keeps the latest status. An error or an engine that has exited
    // also ends the wait, so a failure shows its last status at once and not after ten seconds.
    QVERIFY(QTest::qWaitFor(
        [&] {
            while (engine.canReadLine())
                status = QJsonDocument::fromJson(engine.readLine()).object();
            return status.contains("connected") || status.contains("error") ||
                   engine.state() == QProcess::NotRunning;
        },
        10000));
    QVERIFY2(status.value("connected").toBool(), QJsonDocument(status).toJson().constData());
    // A trip over loopback can take less than a millisecond, and even then the reported figure
    // must not be 0.
    QVERIFY(status.value("rtt").toInt() >= 1);
    // wireguard-go records a handshake only once the engine's keepalive confirmed it.
    QTRY_VERIFY(node.latestHandshake() > 0);

    // The engine has one second to notice the end of its input, and it must leave by a normal exit
    // with code 0.
    engine.closeWriteChannel();
    QVERIFY(engine.waitForFinished(1000));
    QCOMPARE(engine.exitCode(), 0);
}

QTEST_GUILESS_MAIN(DevEngineInteropTest)
#include "DevEngineInteropTest.moc"
