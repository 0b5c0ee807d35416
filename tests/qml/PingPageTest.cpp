// The Ping page over the real provider: the latest tests, the gauge and the samples chart
// follow what the live test records, and a refused record changes nothing.
#include "LiveClient.h"
#include "support/TestEnvironment.h"

#include <QAccessible>
#include <QTest>

namespace {

const QString noTests = QStringLiteral("هنوز تستی ثبت نشده است.");
const QString engineStopped = QStringLiteral("موتور اتصال متوقف شد.");
const QString sessionLost = QStringLiteral("نشست حساب پایان یافت.");
const QString notConnected = QStringLiteral(
    "ابتدا به نود وصل شوید تا زمان دست‌دهی در دسترس باشد.");

// Expects the named item to exist: the tests open the page, or wait for the item, before they read
// from it.
QString text(QmlHarness &harness, const char *name)
{
    return harness.item(QString::fromLatin1(name))->property("text").toString();
}

QString gaugeReading(QmlHarness &harness)
{
    return text(harness, "pingGaugeReading");
}

// The values run from oldest to newest, the opposite of the latest-tests list: records of 40, 30
// and 50 are charted in that order.
QVariantList chartValues(QmlHarness &harness)
{
    return harness.item(QStringLiteral("pingChart"))->property("values").toList();
}

// The lines of the latest-tests list, top to bottom.
QStringList testLines(QmlHarness &harness)
{
    QStringList lines;
    for (QQuickItem *line : harness.item(QStringLiteral("pingTests"))->childItems())
        if (line->isVisible() && line->property("text").isValid()) // not the repeater
            lines.append(line->property("text").toString());
    return lines;
}

} // namespace

class PingPageTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestEnvironment::isolateSettings(); }

    void withoutTestsTheGaugeShowsADash()
    {
        LiveClient client;
        QVERIFY(client.start());
        // Index 4 is the Ping page. open() gives null when no page has been loaded, so the check
        // stops the test before it reads from missing items.
        QVERIFY(client.open(4));
        QVERIFY(client.harness.item("pingNoTests")->isVisible());
        QCOMPARE(text(client.harness, "pingNoTests"), noTests);
        QCOMPARE(gaugeReading(client.harness), QStringLiteral("—"));
        QCOMPARE(text(client.harness, "pingLastServer"), QStringLiteral("آخرین تست  —"));
        QCOMPARE(text(client.harness, "pingNextTarget"),
                 QStringLiteral("مقصد تست بعدی، گیت‌وی  n1"));
        QVERIFY(testLines(client.harness).isEmpty());
        QVERIFY(chartValues(client.harness).isEmpty());
        QCOMPARE(client.harness.warnings(), QStringList());
    }

    void aRecordedTestReachesTheListTheGaugeAndTheChart()
    {
        LiveClient client;
        QVERIFY(client.start());
        QVERIFY(client.open(4));
        QVERIFY(client.connect(StandinEngine::printConnected(57, 0)));
        // connect() waits only for the connected state. The engine's reading is awaited on its
        // own, because a test recorded before it arrives would not hold 57.
        QTRY_COMPARE(client.model().value("gateway").toMap().value("rtt"), QVariant(57));
        // Set after connecting, so that this time dates the test recorded next and reappears in
        // the expected line as 2025-03-04T21:15:07.
        client.clock = QDateTime(QDate(2025, 3, 4), QTime(21, 15, 7));

        client.harness.click(client.harness.item("pingRecord"));
        // Read straight after the click without a wait: gauge, chart and list must all have
        // followed by the time it returns.
        QCOMPARE(gaugeReading(client.harness), QStringLiteral("57 ms"));
        QAccessibleInterface *reading = QAccessible::queryAccessibleInterface(
            client.harness.item(QStringLiteral("pingGaugeReading")));
        // Checked before use, since the query gives null for an item that has no accessible
        // interface.
        QVERIFY2(reading, "the reading is not in the accessibility tree");
        QCOMPARE(reading->role(), QAccessible::StaticText);
        QCOMPARE(reading->text(QAccessible::Name), QStringLiteral("57 ms"));
        QCOMPARE(chartValues(client.harness), QVariantList{57});
        QCOMPARE(testLines(client.harness),
                 QStringList{QStringLiteral("2025-03-04T21:15:07   ·   n1   ·   ") +
                             QStringLiteral("57 ms")});
        QVERIFY(!client.harness.item("pingNoTests")->isVisible());
        QCOMPARE(text(client.harness, "pingLastServer"), QStringLiteral("آخرین تست  n1"));
        QVERIFY(!client.harness.toastShown());
        QCOMPARE(client.harness.warnings(), QStringList());
    }

    void theListShowsTheNewestEight()
    {
        LiveClient client;
        QVERIFY(client.start());
        QVERIFY(client.open(4));
        QVERIFY(client.connect(StandinEngine::printConnected(30, 0)));
        QTRY_COMPARE(client.model().value("gateway").toMap().value("rtt"), QVariant(30));
        const QDateTime first(QDate(2025, 3, 4), QTime(10, 0));
        // Twelve tests one second apart run from 10:00:00 to 10:00:11. The newest eight are
        // seconds 11 down to 4, so the list starts and ends with those, while the chart keeps all
        // twelve.
        for (int i = 0; i < 12; ++i) {
            // A separate second for each record makes the lines tell apart which tests were kept.
            client.clock = first.addSecs(i);
            client.harness.click(client.harness.item("pingRecord"));
        }
        const QStringList lines = testLines(client.harness);
        QCOMPARE(lines.size(), 8);
        QVERIFY(lines.first().startsWith(QStringLiteral("2025-03-04T10:00:11")));
        QVERIFY(lines.last().startsWith(QStringLiteral("2025-03-04T10:00:04")));
        QCOMPARE(chartValues(client.harness).size(), 12);
    }

    // The newest test is the first of the model's "tests": each new record replaces the
    // gauge's reading and the last test's node, whichever node it was taken on. The values do
    // not rise, so a gauge showing the highest or the oldest reading fails.
    void theGaugeAndTheLastTestFollowTheNewestRecord()
    {
        LiveClient client({QStringLiteral("n1"), QStringLiteral("n2")});
        QVERIFY(client.start());
        QVERIFY(client.open(4));
        const QList<QPair<QString, int>> records{
            {QStringLiteral("n1"), 40}, {QStringLiteral("n2"), 30}, {QStringLiteral("n1"), 50}};
        for (const auto &[node, rtt] : records) {
            // The node has to be selected before connecting, because the connection goes to the
            // selected one and the test is recorded under its name.
            client.harness.provider->selectServer(node);
            // Each round gives the engine a new line to print, which is how the reading changes
            // from 40 to 30 to 50.
            QVERIFY(client.connect(StandinEngine::printConnected(rtt, 0)));
            QTRY_COMPARE(client.model().value("gateway").toMap().value("rtt"), QVariant(rtt));
            client.harness.click(client.harness.item("pingRecord"));
            QCOMPARE(gaugeReading(client.harness), QStringLiteral("%1 ms").arg(rtt));
            QCOMPARE(text(client.harness, "pingLastServer"), QStringLiteral("آخرین تست  ") + node);
            QVERIFY(testLines(client.harness)
                        .first()
                        .endsWith(QStringLiteral("   ·   %1   ·   %2 ms").arg(node).arg(rtt)));
            // Ending the session lets the next round start an engine with its own reading; the
            // tests already recorded stay.
            QVERIFY(client.disconnect());
        }
        QCOMPARE(testLines(client.harness).size(), 3);
        QCOMPARE(chartValues(client.harness), (QVariantList{40, 30, 50}));
        QCOMPARE(client.harness.warnings(), QStringList());
    }

    // An engine that dies while this page is open is told here too, not only on the dashboard.
    void anEngineEndingByItselfIsToldOnThisPage()
    {
        LiveClient client;
        QVERIFY(client.start());
        QVERIFY(client.open(4));
        QVERIFY(client.connect(StandinEngine::printConnected(30, 0)));
        // No toast may be open yet, so the one awaited below can only tell of the engine's end.
        QVERIFY(!client.harness.toastShown());

        QVERIFY(client.launch.engine.kill(1));
        QTRY_VERIFY(client.harness.toastShown());
        QCOMPARE(client.harness.toastMessage(), engineStopped);
        // An end that nobody asked for leaves the state at Error with the message kept in the
        // model, unlike disconnect(), which ends at Disconnected.
        QCOMPARE(client.state(), int(Provider::Error));
        QCOMPARE(client.model().value("error").toString(), engineStopped);
        // The window stays on the Ping page, and its record button is still there: the notice does
        // not lead the user elsewhere.
        QCOMPARE(client.harness.window()->property("current").toInt(), 4);
        QVERIFY(client.harness.item("pingRecord"));
        QCOMPARE(client.harness.warnings(), QStringList());
    }

    // The service ending the account session mid-connection (here by refusing a renewal)
    // takes the window back to the sign-in page, which says why.
    void aSessionEndedByTheServiceIsToldOnTheSignInPage()
    {
        LiveClient client;
        QVERIFY(client.start());
        QVERIFY(client.open(4));
        QVERIFY(client.connect(StandinEngine::printConnected(30, 0)));

        // Changed only once connected, so the profile that the connection needed was still granted
        // and the refusal meets the next request for one.
        client.harness.service.setAnswer(QStringLiteral("game-profile"),
                                         FakeAccountService::Answer::json({}, 401));
        // Nothing is clicked here; the wait spans the time until the provider asks for the profile
        // again and the refusal ends the session.
        QTRY_VERIFY(client.harness.item("loginError"));
        QCOMPARE(text(client.harness, "loginError"), sessionLost);
        QVERIFY(client.harness.item("loginError")->isVisible());
        QVERIFY(!client.harness.item("mainLayout"));
        // Losing the account must end the tunnel too: the engine's input is closed, and the state
        // settles at Disconnected, not at Error.
        QTRY_VERIFY(client.launch.engine.inputClosed(1));
        QTRY_COMPARE(client.state(), int(Provider::Disconnected));
        QCOMPARE(client.harness.warnings(), QStringList());
    }

    void recordingWhileDisconnectedIsRefused()
    {
        LiveClient client;
        QVERIFY(client.start());
        QVERIFY(client.open(4));
        client.harness.click(client.harness.item("pingRecord"));
        QTRY_VERIFY(client.harness.toastShown());
        QCOMPARE(client.harness.toastMessage(), notConnected);
        // The refusal has to leave both sides untouched: no test or sample in the model, and the
        // page still showing its dash, its empty note and an empty chart.
        QVERIFY(client.model().value("tests").toList().isEmpty());
        QVERIFY(client.model().value("samples").toList().isEmpty());
        QCOMPARE(gaugeReading(client.harness), QStringLiteral("—"));
        QVERIFY(client.harness.item("pingNoTests")->isVisible());
        QVERIFY(chartValues(client.harness).isEmpty());
        QCOMPARE(client.harness.warnings(), QStringList());
    }
};

// The test class is defined in this source file, so its meta-object code comes from the .moc file
// included after this line.
QTEST_MAIN(PingPageTest)
#include "PingPageTest.moc"
