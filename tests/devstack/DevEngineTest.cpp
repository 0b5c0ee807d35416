// The development tunnel engine (bin/tovrin-tunnel) run by the real provider, with grants from
// a tovrin-devstack child: it connects with a real handshake and reports the measured round
// trip, and when its node stops answering its error reaches the user and the session ends as
// an error with its record kept.
#include "account/AccountSession.h"
#include "app/Startup.h"
#include "provider/ClientProvider.h"
#include "support/DevStackProcess.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {
const QString nodeStoppedAnswering =
    QStringLiteral("نود دیگر پاسخ نمی‌دهد؛ اتصال قطع شد.");
} // namespace

class DevEngineTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void connectsThenReportsTheLostNode();

private:
    QTemporaryDir games;
};

void DevEngineTest::initTestCase()
{
    TestEnvironment::isolateSettings();
    // Exchanges every 200 ms instead of every 2 s.
    qputenv("TOVRIN_DEV_TUNNEL_INTERVAL_MS", "200");
    QFile launchFile(games.filePath("cs2.exe"));
    QVERIFY(launchFile.open(QIODevice::WriteOnly));
    launchFile.write("MZ");
    launchFile.close();
    QSettings().setValue("executables/cs2", launchFile.fileName());
}

void DevEngineTest::cleanupTestCase()
{
    qunsetenv("TOVRIN_DEV_TUNNEL_INTERVAL_MS");
    qunsetenv("TOVRIN_API_ORIGIN");
}

void DevEngineTest::connectsThenReportsTheLostNode()
{
    DevStackProcess stack;
    QVERIFY2(stack.start(DevStackProcess::config({R"({"id":"n10","name":"n10","delayMs":10})"})),
             qPrintable(stack.errors()));
    qputenv("TOVRIN_API_ORIGIN", stack.origin().toUtf8());

    ClientProvider provider;
    ClientProvider::Timeouts timeouts;
    timeouts.renewMs = 300;
    provider.setTimeouts(timeouts);
    AccountSession account;
    Startup::connectClient(provider, account);
    account.signIn("player", "secret");
    QTRY_COMPARE_WITH_TIMEOUT(provider.model()["selectedServer"].toString(), QStringLiteral("n10"),
                              5000);

    provider.connectSession();
    QTRY_COMPARE_WITH_TIMEOUT(provider.model()["state"].toInt(), int(Provider::Connected), 10000);
    // Renewals keep the grant while the engine keeps the session alive.
    QTRY_VERIFY_WITH_TIMEOUT(
        stack.requestLog().filter("POST /api/desktop/game-profile/ 200").size() >= 3, 5000);
    QCOMPARE(provider.model()["state"].toInt(), int(Provider::Connected));
    const int rtt = provider.model()["gateway"].toMap()["rtt"].toInt();
    // A 20 ms round trip, plus what the handshake and a busy machine add; the bound only
    // tells a measured figure from a made-up one.
    QVERIFY2(rtt >= 20 && rtt <= 60, qPrintable(QString::number(rtt)));

    // The node counts the handshakes it answered: the engine's, at least one.
    QVERIFY(stack.command("handshakes n10").toInt() >= 1);
    QCOMPARE(stack.command("handshakes n99"), QStringLiteral("unknown node: n99"));

    QCOMPARE(stack.command("silence n10"), QStringLiteral("ok"));
    QTRY_COMPARE_WITH_TIMEOUT(provider.model()["state"].toInt(), int(Provider::Error), 5000);
    QCOMPARE(provider.model()["error"].toString(), nodeStoppedAnswering);
    QCOMPARE(provider.model()["sessions"].toList().size(), 1);
}

QTEST_GUILESS_MAIN(DevEngineTest)
#include "DevEngineTest.moc"
