// The region test against the development stack's nodes: the real ClientProvider and
// AccountSession, the real tovrin-hopmeter beside the test, and a tovrin-devstack child whose
// nodes sit behind relays with different one-way delays (and one that never answers).
#include "support/DevStackProcess.h"
#include "support/TestEnvironment.h"
#include "support/WiredClient.h"

#include <QTest>

namespace {

// The first node whose best time is not its round trip over the no-delay node's best time
// (what a handshake costs on this machine by itself), within 3 ms; empty when all fit.
QString misfitNode(const QMap<QString, int> &best, const QMap<QString, int> &oneWayMs)
{
    const int baseline = best.value("n0");
    for (auto node = oneWayMs.cbegin(); node != oneWayMs.cend(); ++node) {
        const int ms = best.value(node.key());
        const int roundTrip = 2 * node.value();
        if (ms < roundTrip || qAbs(ms - baseline - roundTrip) > 3)
            return QStringLiteral("%1: %2 ms for a %3 ms round trip (%4 ms without delay)")
                .arg(node.key())
                .arg(ms)
                .arg(roundTrip)
                .arg(baseline);
    }
    return {};
}

} // namespace

class DevStackRegionTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestEnvironment::isolateSettings(); }
    void handshakeTimesFollowTheConfiguredDelays();
};

void DevStackRegionTest::handshakeTimesFollowTheConfiguredDelays()
{
    const QMap<QString, int> oneWayMs{{"n10", 10}, {"n25", 25}, {"n2", 2}, {"n0", 0}};
    DevStackProcess stack;
    QVERIFY2(stack.start(DevStackProcess::config(
                 {R"({"id":"n10","name":"n10","delayMs":10})",
                  R"({"id":"n25","name":"n25","delayMs":25})",
                  R"({"id":"dead","name":"dead","delayMs":5,"silent":true})",
                  R"({"id":"n2","name":"n2","delayMs":2})", R"({"id":"n0","name":"n0"})"})),
             qPrintable(stack.errors()));
    qputenv("TOVRIN_API_ORIGIN", stack.origin().toUtf8());

    WiredClient client;
    ClientProvider &provider = client.provider;
    QVERIFY(client.signIn(5));

    // A busy machine can only add to a handshake's time, never take from it: each node's best
    // figure over up to three region tests is compared, and the test stops once all fit.
    QMap<QString, int> best;
    QVariantMap pings;
    QString misfit;
    for (int round = 0; round < 3; ++round) {
        provider.testRegion("r");
        QVERIFY(!provider.model()["probeRoute"].toString().isEmpty());
        // The silent node costs the probe its three full attempts.
        QTRY_VERIFY_WITH_TIMEOUT(provider.model()["probeRoute"].toString().isEmpty(), 40000);
        pings = provider.model()["regionPings"].toMap();
        QCOMPARE(pings.keys(), QStringList({"dead", "n0", "n10", "n2", "n25"}));
        for (auto node = oneWayMs.cbegin(); node != oneWayMs.cend(); ++node) {
            const QVariantMap result = pings[node.key()].toMap();
            QCOMPARE(result["replies"].toInt(), 3);
            const int ms = result["ms"].toInt();
            best[node.key()] = best.contains(node.key()) ? qMin(best[node.key()], ms) : ms;
        }
        misfit = misfitNode(best, oneWayMs);
        if (misfit.isEmpty())
            break;
    }
    QVERIFY2(misfit.isEmpty(), qPrintable(misfit));
    QCOMPARE(pings["dead"].toMap(), QVariantMap({{"ms", -1}, {"replies", 0}}));
    // The nearest live node.
    QCOMPARE(provider.model()["recommendedRoute"].toString(), QStringLiteral("n0"));
    qunsetenv("TOVRIN_API_ORIGIN");
}

QTEST_GUILESS_MAIN(DevStackRegionTest)
#include "DevStackRegionTest.moc"
