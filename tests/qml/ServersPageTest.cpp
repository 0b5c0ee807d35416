// The Servers page with the real provider and account client against the fake account service:
// the region test it starts and cancels by itself, and each node's row. Route probes are the
// stand-in probe (it answers by the endpoint's host name) and the tunnel engine is the stand-in
// engine, both started as real child processes from a program folder of the test's own.
#include "QmlHarness.h"
#include "support/Fixtures.h"
#include "support/StandinEngine.h"
#include "support/TestEnvironment.h"

#include <QAccessible>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QPointer>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QtQuickTest/quicktest.h>

namespace {

const QString refused = QStringLiteral("ظرفیت این نود تکمیل است.");
const QColor warning(QStringLiteral("#FBBF24"));
const QColor bodyInk(QStringLiteral("#E3DCE9"));
const QColor success(QStringLiteral("#8FE4B3"));
const QColor accent(QStringLiteral("#C4A5FF"));

// A node of the region "EU" whose probe behaves as `host` tells the stand-in probe; the host
// "refused" makes the service refuse the node's profile instead.
QJsonObject node(const QString &id, const QString &host, const QString &region = "EU")
{
    return {{"id", id}, {"name", "Node " + id}, {"region", region}, {"host", host}};
}

QByteArray profileFor(const QString &host)
{
    return Fixtures::wireGuardProfile(host.toUtf8() + ":51820");
}

} // namespace

class ServersPageTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void theTestStartsAfterTheTimerAndLeavingCancelsIt();
    void eachRowShowsItsNodesResult();
    void theRecommendedNodeIsMarkedAndSelectable();
    void theRowsStayWhileTheTestReports();
    void everyNodeWithoutAValidReplyIsReported();
    void anotherGameStartsTheTestOver();
    void noTestWhileConnectedAndOneAsSoonAsDisconnected();
    void theStatusLineNamesWhatKeepsTheTestFromRunning_data();
    void theStatusLineNamesWhatKeepsTheTestFromRunning();
    void theRegionPickerKeepsItsPreferredWidth();

private:
    // Signs in with these nodes offered and opens the Servers page.
    void openWith(const QJsonArray &nodes);
    QString text(const QString &name) const
    {
        return harness->item(name)->property("text").toString();
    }
    QVariantMap model() const { return harness->provider->model(); }
    bool testFinished(int nodes) const
    {
        return model()["probeRoute"].toString().isEmpty() &&
               model()["regionPings"].toMap().size() == nodes;
    }
    bool probeRunning() const;
    // What a screen reader learns of a node's select button: its name, and whether it is the
    // chosen node's (a checkable control reports its own checked state).
    QPair<QString, bool> spoken(const QString &id) const
    {
        QQuickItem *button = harness->item("serverSelect_" + id);
        QAccessibleInterface *control = QAccessible::queryAccessibleInterface(button);
        if (!control)
            return {};
        return {control->text(QAccessible::Name),
                button->property("checkable").toBool() && button->property("checked").toBool()};
    }

    QTemporaryDir programs;
    std::unique_ptr<QmlHarness> harness;
    std::unique_ptr<StandinEngine> engine;
};

void ServersPageTest::initTestCase()
{
    TestEnvironment::isolateSettings();
    const QString here = QCoreApplication::applicationDirPath();
    QVERIFY(QFile::copy(here + "/standin-hopmeter", programs.filePath("tovrin-hopmeter")));
    QVERIFY(QFile::copy(StandinEngine::programFolder() + "/tovrin-tunnel",
                        programs.filePath("tovrin-tunnel")));
    // CS2, selected by default, is bound to a launch file so that a connection can start.
    QFile launchFile(programs.filePath("cs2.exe"));
    QVERIFY(launchFile.open(QIODevice::WriteOnly));
    launchFile.write("MZ");
}

void ServersPageTest::init()
{
    TestEnvironment::clearSettings();
    QSettings().setValue("executables/cs2", programs.filePath("cs2.exe"));
    engine = std::make_unique<StandinEngine>();
    harness = std::make_unique<QmlHarness>();
    harness->provider->setProgramFolder(programs.path());
    ClientProvider::Timeouts timeouts;
    timeouts.probeKillMs = 60000;
    harness->provider->setTimeouts(timeouts);
}

void ServersPageTest::cleanup()
{
    harness.reset();
    engine.reset();
}

void ServersPageTest::openWith(const QJsonArray &nodes)
{
    QHash<QString, QString> hosts;
    for (const QJsonValue &value : nodes)
        hosts.insert(value["id"].toString(), value["host"].toString());
    harness->service.setAnswer("servers", FakeAccountService::Answer::json({{"servers", nodes}}));
    harness->service.setResponder("game-profile", [hosts](const FakeAccountService::Request &r) {
        const QString host = hosts.value(r.json().value("server").toString());
        if (host == "refused")
            return FakeAccountService::Answer::json({{"message", refused}}, 403);
        return FakeAccountService::Answer::json({{"profile", QString(profileFor(host))}});
    });
    QVERIFY(harness->start());
    QVERIFY(harness->signIn());
    QTRY_VERIFY(!model()["servers"].toList().isEmpty());
    harness->click(harness->item("destination2"));
    QVERIFY(harness->item("serversStatus"));
}

bool ServersPageTest::probeRunning() const
{
    const auto probes = harness->provider->findChildren<QProcess *>();
    return std::any_of(probes.begin(), probes.end(), [](QProcess *process) {
        return process->program().endsWith("tovrin-hopmeter") &&
               process->state() != QProcess::NotRunning;
    });
}

void ServersPageTest::theTestStartsAfterTheTimerAndLeavingCancelsIt()
{
    openWith({node("stuck", "hang.test"), node("next", "ms10-r3.test")});
    QObject *timer = harness->find("serversAutoTest");
    QCOMPARE(timer->property("interval").toInt(), 80);
    QCOMPARE(timer->property("repeat").toBool(), false);
    QVERIFY2(model()["probeRoute"].toString().isEmpty(), "the test waits for the timer");
    QCOMPARE(text("serverResult_stuck"), QStringLiteral("—"));

    QTRY_VERIFY(probeRunning());
    QCOMPARE(model()["probeRoute"].toString(), QStringLiteral("stuck"));
    QCOMPARE(text("serversStatus"), QStringLiteral("در حال تست مسیرها  ·  ۰ از ۲"));
    QCOMPARE(text("serverResult_stuck"), QStringLiteral("در حال تست…"));
    QCOMPARE(text("serverResult_next"), QStringLiteral("در صف"));
    QVERIFY(!harness->item("serversRetest")->isEnabled());

    harness->click(harness->item("destination0"));
    QVERIFY(model()["probeRoute"].toString().isEmpty());
    QVERIFY(model()["regionPings"].toMap().isEmpty());
    QTRY_VERIFY(!probeRunning());
    // The provider deletes the killed probe before the system has reaped it, which QProcess
    // reports; that is the provider's to settle, not the page's.
    QStringList warnings = harness->warnings();
    warnings.removeIf([](const QString &warning) {
        return warning.startsWith("QProcess: Destroyed while process");
    });
    QCOMPARE(warnings, QStringList());
}

void ServersPageTest::eachRowShowsItsNodesResult()
{
    openWith({node("two", "ms42-r2.test"), node("none", "ms-1-r0.test"),
              node("failed", "exit1.test"), node("refused", "refused"),
              node("far", "ms5-r3.test", "US")});
    QTRY_VERIFY(testFinished(4));

    struct Row
    {
        const char *id;
        QString result;
        QString loss; // empty: no loss shown
        QColor lossColour;
    };
    const Row rows[] = {
        {"two", "42 ms  ·  2/3", "پکت‌لاست ۳۳٪", warning},
        {"none", "بدون پاسخ", "پکت‌لاست ۱۰۰٪", warning},
        {"failed", "تست مسیر انجام نشد.", {}, {}},
        {"refused", refused, {}, {}},
    };
    for (const Row &row : rows) {
        const QString id = QString::fromLatin1(row.id);
        QCOMPARE(text("serverResult_" + id), row.result);
        QQuickItem *loss = harness->item("serverLoss_" + id);
        QCOMPARE(loss->isVisible(), !row.loss.isEmpty());
        if (!row.loss.isEmpty()) {
            QCOMPARE(loss->property("text").toString(), row.loss);
            QCOMPARE(loss->property("color").value<QColor>(), row.lossColour);
        }
    }
    QVERIFY2(!harness->item("serverRow_far"), "only the selected region's nodes are listed");
    QCOMPARE(harness->warnings(), QStringList());
}

void ServersPageTest::theRecommendedNodeIsMarkedAndSelectable()
{
    openWith({node("slow", "ms80-r2.test"), node("best", "ms35-r3.test")});
    QTRY_VERIFY(testFinished(2));
    QCOMPARE(model()["recommendedRoute"].toString(), QStringLiteral("best"));
    QCOMPARE(model()["selectedServer"].toString(), QStringLiteral("slow"));

    QVERIFY(harness->item("serverBest_best")->isVisible());
    QVERIFY(!harness->item("serverBest_slow")->isVisible());
    QCOMPARE(harness->item("serverRow_best")
                 ->property("border")
                 .value<QObject *>()
                 ->property("color")
                 .value<QColor>(),
             accent);
    QCOMPARE(harness->item("serverResult_best")->property("color").value<QColor>(), success);
    QCOMPARE(harness->item("serverResult_slow")->property("color").value<QColor>(), bodyInk);
    QCOMPARE(text("serverLoss_best"), QStringLiteral("پکت‌لاست ۰٪"));
    QCOMPARE(harness->item("serverLoss_best")->property("color").value<QColor>(), bodyInk);
    QCOMPARE(text("serversStatus"),
             QStringLiteral(
                 "اولویت پیشنهاد با تعداد پاسخ‌های موفق و سپس "
                 "پینگ کمتر است."));
    QCOMPARE(text("serverSelect_slow"), QStringLiteral("انتخاب‌شده"));
    QVERIFY(!harness->item("serverSelect_slow")->isEnabled());
    const QString chosen = QStringLiteral("انتخاب‌شده Node ");
    const QString other = QStringLiteral("انتخاب Node ");
    const QString direct = QStringLiteral("  ·  مستقیم");
    QCOMPARE(spoken("slow"), qMakePair(chosen + "slow" + direct, true));
    QCOMPARE(spoken("best"), qMakePair(other + "best" + direct, false));
    // A screen reader's toggle, the first action it offers for a check box, selects the node.
    QAccessible::queryAccessibleInterface(harness->item("serverSelect_best"))
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::toggleAction());
    QCOMPARE(model()["selectedServer"].toString(), QStringLiteral("best"));
    QCOMPARE(spoken("best"), qMakePair(chosen + "best" + direct, true));

    harness->click(harness->item("serverSelect_best"));
    QCOMPARE(model()["selectedServer"].toString(), QStringLiteral("best"));
    QCOMPARE(text("serverSelect_best"), QStringLiteral("انتخاب‌شده"));
    QCOMPARE(text("serverSelect_slow"), QStringLiteral("انتخاب"));
    QVERIFY(harness->item("serverSelect_slow")->isEnabled());
    QCOMPARE(spoken("best"), qMakePair(chosen + "best" + direct, true));
    QCOMPARE(spoken("slow"), qMakePair(other + "slow" + direct, false));
    // The click that toggled the button leaves it following the row.
    harness->click(harness->item("serverSelect_slow"));
    QCOMPARE(spoken("slow"), qMakePair(chosen + "slow" + direct, true));
    QCOMPARE(spoken("best"), qMakePair(other + "best" + direct, false));
    // A screen reader's toggle, the first action it offers for a check box, selects the node.
    QAccessible::queryAccessibleInterface(harness->item("serverSelect_best"))
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::toggleAction());
    QCOMPARE(model()["selectedServer"].toString(), QStringLiteral("best"));
    QCOMPARE(spoken("best"), qMakePair(chosen + "best" + direct, true));
    // Another node of the same region leaves the finished test as it is.
    QVERIFY(harness->find("serversAutoTest")->property("running").toBool() == false);
    QCOMPARE(model()["regionPings"].toMap().size(), 2);
    QCOMPARE(harness->warnings(), QStringList());
}

void ServersPageTest::theRowsStayWhileTheTestReports()
{
    openWith({node("first", "ms30-r3.test"), node("second", "ms20-r3.test")});
    // The keyboard is on the second node's button before the test starts.
    QPointer<QQuickItem> row = harness->item("serverRow_second");
    QPointer<QQuickItem> button = harness->item("serverSelect_second");
    button->forceActiveFocus(Qt::TabFocusReason);
    QVERIFY(button->hasActiveFocus());

    QTRY_VERIFY(testFinished(2));
    QCOMPARE(text("serverResult_second"), QStringLiteral("20 ms  ·  3/3"));
    QVERIFY2(row && row == harness->item("serverRow_second"), "the row was built anew");
    QVERIFY2(button && button->hasActiveFocus(), "the select button lost the keyboard");
    QCOMPARE(harness->warnings(), QStringList());
}

void ServersPageTest::everyNodeWithoutAValidReplyIsReported()
{
    openWith(
        {node("none", "ms-1-r0.test"), node("failed", "garbage.test"), node("refused", "refused")});
    QTRY_VERIFY(testFinished(3));
    QCOMPARE(text("serversStatus"), QStringLiteral("هیچ مسیری پاسخ معتبر نداد."));
    for (const char *id : {"none", "failed", "refused"})
        QVERIFY(!harness->item(QStringLiteral("serverBest_") + id)->isVisible());

    // Testing again is allowed once the test is over, and starts from an empty result.
    QVERIFY(harness->item("serversRetest")->isEnabled());
    harness->click(harness->item("serversRetest"));
    QCOMPARE(model()["probeRoute"].toString(), QStringLiteral("none"));
    QTRY_VERIFY(testFinished(3));
    QCOMPARE(harness->warnings(), QStringList());
}

void ServersPageTest::anotherGameStartsTheTestOver()
{
    openWith({node("n1", "ms20-r3.test")});
    QTRY_VERIFY(testFinished(1));
    const int grants = harness->service.count("game-profile");

    // The new selection cancels the finished test; the page starts it again for the new one.
    harness->provider->toggleGame("valorant");
    QVERIFY(model()["regionPings"].toMap().isEmpty());
    QTRY_VERIFY(testFinished(1));
    QCOMPARE(harness->service.count("game-profile"), grants + 1);
    QCOMPARE(harness->service.last("game-profile").json().value("games").toArray(),
             QJsonArray({"cs2", "valorant"}));
    QCOMPARE(harness->warnings(), QStringList());
}

void ServersPageTest::noTestWhileConnectedAndOneAsSoonAsDisconnected()
{
    engine->setScript({StandinEngine::printConnected(30, 0)});
    openWith({node("n1", "ms20-r3.test"), node("n2", "ms25-r3.test")});
    QTRY_VERIFY(testFinished(2));
    harness->provider->connectSession();
    QTRY_COMPARE(model()["state"].toInt(), int(Provider::Connected));
    const int grants = harness->service.count("game-profile");

    // A page opened while connected asks for a disconnect and tests nothing.
    harness->click(harness->item("destination0"));
    harness->click(harness->item("destination2"));
    QCOMPARE(text("serversStatus"), QStringLiteral("برای مقایسهٔ مسیرها ابتدا اتصال را قطع کنید."));
    QTRY_VERIFY(!harness->find("serversAutoTest")->property("running").toBool());
    QVERIFY(model()["probeRoute"].toString().isEmpty());
    QCOMPARE(harness->service.count("game-profile"), grants);
    QVERIFY(!harness->item("serversRetest")->isEnabled());
    QVERIFY(!harness->item("serversRefresh")->isEnabled());
    QVERIFY(!harness->item("serverSelect_n2")->isEnabled());

    harness->provider->disconnectSession();
    QTRY_COMPARE(model()["state"].toInt(), int(Provider::Disconnected));
    // The test starts by itself (its grants are asked for); on a loaded machine it may already
    // be over by the time the test looks, so the grants are counted rather than the route.
    QTRY_VERIFY(harness->service.count("game-profile") > grants);
    QTRY_VERIFY(testFinished(2));
    QCOMPARE(text("serverResult_n1"), QStringLiteral("20 ms  ·  3/3"));
    QCOMPARE(harness->warnings(), QStringList());
}

void ServersPageTest::theStatusLineNamesWhatKeepsTheTestFromRunning_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("testable");
    // A refused list keeps the previous one, which can still be tested.
    QTest::newRow("list refused") << "catalogError"
                                  << "دریافت فهرست سرورهای بازی از سایت ممکن نشد." << true;
    QTest::newRow("list loading") << "fetching"
                                  << "در حال دریافت مسیرها…" << false;
    QTest::newRow("no route") << "noRoutes"
                              << "برای انتخاب فعلی مسیری در دسترس نیست." << false;
    QTest::newRow("no game") << "noGame"
                             << "برای تست، یک بازی یا برنامه انتخاب کنید." << false;
}

void ServersPageTest::theStatusLineNamesWhatKeepsTheTestFromRunning()
{
    QFETCH(QString, situation);
    QFETCH(QString, status);
    QFETCH(bool, testable);
    openWith({node("n1", "ms20-r3.test")});
    QTRY_VERIFY(testFinished(1));

    if (situation == "catalogError") {
        harness->service.setAnswer("servers", FakeAccountService::Answer::json({}, 503));
        harness->click(harness->item("serversRefresh"));
    } else if (situation == "fetching") {
        harness->service.setAnswer("servers", FakeAccountService::Answer::json({}).delayed(60000));
        harness->click(harness->item("serversRefresh"));
    } else if (situation == "noRoutes") {
        harness->service.setAnswer("servers",
                                   FakeAccountService::Answer::json({{"servers", QJsonArray{}}}));
        harness->click(harness->item("serversRefresh"));
    } else {
        harness->provider->toggleGame("cs2");
    }

    QTRY_COMPARE(text("serversStatus"), status);
    QTRY_VERIFY(!harness->find("serversAutoTest")->property("running").toBool());
    if (testable) {
        QTRY_VERIFY(testFinished(1));
    } else {
        QVERIFY(model()["probeRoute"].toString().isEmpty());
        QVERIFY(model()["regionPings"].toMap().isEmpty());
        QVERIFY(!harness->item("serversRetest")->isEnabled());
    }
    QCOMPARE(harness->warnings(), QStringList());
}

// The region picker takes its preferred width at every text size; the stretch beside it takes
// the rest of the row.
void ServersPageTest::theRegionPickerKeepsItsPreferredWidth()
{
    openWith({node("n1", "ms20-r3.test")});
    for (int scale : {85, 100, 130}) {
        harness->provider->savePreferences(false, scale);
        QVERIFY(QQuickTest::qWaitForPolish(harness->window()));
        QQuickItem *picker = harness->item("serversRegionPicker");
        QCOMPARE(picker->width(), 195.0);
        QCOMPARE(harness->item("regionChoice")->width(), 195.0);
    }
    QTRY_VERIFY(testFinished(1));
    QCOMPARE(harness->warnings(), QStringList());
}

QTEST_MAIN(ServersPageTest)
#include "ServersPageTest.moc"
