// The dashboard driven through its controls: the real provider and account client against
// the fake account service, and the stand-in tunnel engine as a real child process.
#include "../provider/EngineFixture.h"
#include "QmlHarness.h"
#include "support/Fixtures.h"
#include "support/TestEnvironment.h"

#include <QAccessible>
#include <QColor>
#include <QCoreApplication>
#include <QJsonArray>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlExpression>
#include <QSignalSpy>
#include <QTest>

using Answer = FakeAccountService::Answer;

// Stands in for the provider where only the dial's calls matter: publishes a fixed model and
// records which operation the dial called.
class CallRecorder : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantMap model READ model NOTIFY changed)

public:
    // The dial under test gets just these two values, so its connection state has to be set on it
    // directly. The map is built anew for each read and never changes.
    QVariantMap model() const { return {{"scale", 100}, {"reduced", true}}; }
    Q_INVOKABLE void connectSession() { calls.append("connectSession"); }
    Q_INVOKABLE void cancelConnection() { calls.append("cancelConnection"); }
    Q_INVOKABLE void disconnectSession() { calls.append("disconnectSession"); }

    // Names in call order with repeats kept, so a press that called its operation twice shows up
    // as two entries.
    QStringList calls;

signals:
    // Nothing emits this, as the model is constant. It exists for the NOTIFY above, because QML
    // warns about bindings to a property without a notifier, and the test expects no warnings.
    void changed();
};

namespace {

// Used both in the scripted engine output and in the expected pill text. It is placed into JSON
// without escaping, so it must hold no quotes or backslashes.
const QString engineError = QStringLiteral("نود پاسخ نداد.");

// Qt keeps ownership of the result. It is null for an object without an accessible interface, and
// callers here use it unchecked, so pass only items that have one.
QAccessibleInterface *accessible(QObject *object)
{
    return QAccessible::queryAccessibleInterface(object);
}

// Presses a control the way a screen reader or UI automation does.
void pressThroughAccessibility(QObject *control)
{
    accessible(control)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

// The client as the program runs it, signed in with one route offered, CS2 selected and
// bound to a launch file, and the stand-in engine beside the test as its tunnel engine.
class Dashboard
{
public:
    // Sets up the provider and the service's answers before start(), so the sign-in and the first
    // requests already meet them.
    Dashboard()
    {
        harness.provider->setProgramFolder(StandinEngine::programFolder());
        ClientProvider::Timeouts timeouts = EngineFixture::shortTimeouts();
        // Long enough to make checks while the client is disconnecting, yet well inside the five
        // seconds that qWaitFor allows by default.
        timeouts.stopMs = 600;
        harness.provider->setTimeouts(timeouts);
        harness.service.setAnswer("servers", Answer::json(Fixtures::serverList()));
        // One fixed answer for this endpoint, whatever the action. Tests that must tell a connect
        // from a renewal install a responder for the same name instead.
        harness.service.setAnswer(
            "game-profile",
            Answer::json({{"profile", QString::fromUtf8(EngineFixture::validProfile())}}));
    }

    // Returns false at the first step that fails, so callers wrap it in QVERIFY: an assertion in
    // here would leave only this helper, not the test. The final wait matters because a click on
    // the dial needs both the item and a chosen route.
    bool start()
    {
        return harness.start() && harness.signIn() && QTest::qWaitFor([this] {
                   return !model().value("selectedServer").toString().isEmpty() &&
                          harness.item("connectDial");
               });
    }

    QVariantMap model() const { return harness.provider->model(); }
    // Reads the model afresh on each call. A missing key would give 0, the same number as the
    // disconnected state.
    int state() const { return model().value("state").toInt(); }
    // Runs the event loop while polling, so provider, service and child process can progress. A
    // state that is entered and left between two polls can be missed.
    bool waitForState(int wanted)
    {
        return QTest::qWaitFor([&] { return state() == wanted; });
    }
    QString text(const char *name) const
    {
        // The item must exist. One without a text property gives an empty string.
        return harness.item(QString::fromLatin1(name))->property("text").toString();
    }
    QColor colour(const char *name) const
    {
        return harness.item(QString::fromLatin1(name))->property("color").value<QColor>();
    }
    // A colour token of the theme, as the page sees it.
    QColor theme(const char *token) const
    {
        // Evaluates in the dial's own QML context, where the page's imports make the name Theme
        // known. For "success" the expression is Theme.success, so tests compare against the live
        // token and not a copied colour value.
        QQuickItem *dial = harness.item("connectDial");
        QQmlExpression expression(qmlContext(dial), dial,
                                  QStringLiteral("Theme.") + QString::fromLatin1(token));
        return expression.evaluate().value<QColor>();
    }
    // The same click connects, cancels or disconnects, depending on the state at that moment, so
    // wait for the expected state first.
    void clickDial() { harness.click(harness.item("connectDial")); }

    EngineFixture engineFixture; // before the harness: binds CS2 to a launch file
    // Members are destroyed in reverse order, so the harness and its provider go before the engine
    // fixture they rely on.
    QmlHarness harness;
};

} // namespace

class DashboardPageTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the first test, so isolation is in place by the time a
    // Dashboard is built.
    void initTestCase() { TestEnvironment::isolateSettings(); }

    void theRouteShowsTheHandshakeWhileConnectedOnly();
    void theLossIsAPersianFigureColouredByItsSize_data();
    void theLossIsAPersianFigureColouredByItsSize();
    void whileDisconnectingTheDialIgnoresClicksAndTurns();
    void anErrorReplacesTheStateWordInThePill_data();
    void anErrorReplacesTheStateWordInThePill();
    void aRenewalWithoutAnAnswerShowsAQuietNote();
    void theRenewalNoteWaitsForTheTunnel();
    void theTilesAndThePickerOpenTheOtherPages();
    void eachStateClickCallsItsOperation_data();
    void eachStateClickCallsItsOperation();
    void assistiveTechnologyReadsAndPressesThePage();
};

// Checks the figures before, during and after a session; the last round catches values left over
// from the tunnel.
void DashboardPageTest::theRouteShowsTheHandshakeWhileConnectedOnly()
{
    Dashboard page;
    QVERIFY(page.start());
    // A dash stands for a figure that has not been measured, while the tunnelled count is known to
    // be zero and shows a Persian digit.
    QCOMPARE(page.text("dashboardRtt"), QStringLiteral("—"));
    QCOMPARE(page.text("dashboardLoss"), QStringLiteral("—"));
    QCOMPARE(page.text("dashboardTunnelled"), QStringLiteral("۰"));
    QCOMPARE(page.text("statusText"), QStringLiteral("قطع"));
    QCOMPARE(page.harness.item("connectDial")->property("text").toString(),
             QStringLiteral("اتصال"));

    // The script must be set before the click that launches the engine. It reports a handshake of
    // 42 ms and a loss of 1.5.
    page.engineFixture.engine.setScript({StandinEngine::printConnected(42, 1.5)});
    page.clickDial();
    QVERIFY(page.waitForState(Provider::Connected));
    QCOMPARE(page.text("dashboardRtt"), QStringLiteral("42 ms"));
    // One, because CS2 is the one program selected.
    QCOMPARE(page.text("dashboardTunnelled"), QStringLiteral("۱"));
    QCOMPARE(page.text("statusText"), QStringLiteral("متصل · WireGuard"));
    QCOMPARE(page.colour("statusText"), page.theme("success"));
    QCOMPARE(page.harness.item("statusPill")->property("color").value<QColor>(),
             page.theme("connectedSurface"));

    page.clickDial();
    QVERIFY(page.waitForState(Provider::Disconnected));
    QCOMPARE(page.text("dashboardRtt"), QStringLiteral("—"));
    QCOMPARE(page.text("dashboardLoss"), QStringLiteral("—"));
    // The 1.5 loss had its own colour while connected; the dash must fall back to the ordinary
    // ink.
    QCOMPARE(page.colour("dashboardLoss"), page.theme("bodyInk"));
    QCOMPARE(page.text("dashboardTunnelled"), QStringLiteral("۰"));
    // QML reports a broken binding as a warning and carries on, so without this check such an
    // error would go unnoticed.
    QCOMPARE(page.harness.warnings(), QStringList());
}

void DashboardPageTest::theLossIsAPersianFigureColouredByItsSize_data()
{
    QTest::addColumn<double>("loss");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("token");
    // Zero is a measured value here, so it appears as a figure in the success colour and not as a
    // dash.
    QTest::newRow("none") << 0.0 << QStringLiteral("۰٪") << "success";
    // Uses the Persian decimal separator and percent sign along with Persian digits.
    QTest::newRow("fraction") << 1.5 << QStringLiteral("۱٫۵٪") << "warning";
    // A whole number drops its decimals: 3.0 becomes ۳٪, not ۳٫۰٪.
    QTest::newRow("whole") << 3.0 << QStringLiteral("۳٪") << "warning";
}

void DashboardPageTest::theLossIsAPersianFigureColouredByItsSize()
{
    QFETCH(double, loss);
    QFETCH(QString, shown);
    QFETCH(QString, token);
    Dashboard page;
    QVERIFY(page.start());
    page.engineFixture.engine.setScript({StandinEngine::printConnected(30, loss)});
    page.clickDial();
    QVERIFY(page.waitForState(Provider::Connected));
    QCOMPARE(page.text("dashboardLoss"), shown);
    // The temporary byte array lives until the end of the full expression, which covers the time
    // theme() uses its pointer.
    QCOMPARE(page.colour("dashboardLoss"), page.theme(token.toLatin1()));
    QCOMPARE(page.harness.warnings(), QStringList());
}

void DashboardPageTest::whileDisconnectingTheDialIgnoresClicksAndTurns()
{
    Dashboard page;
    QVERIFY(page.start());
    // An engine that does not stop when asked keeps the client disconnecting until the
    // stop deadline kills it.
    page.engineFixture.engine.setScript(
        {StandinEngine::printConnected(30, 0), QStringLiteral("ignore-close")});
    page.clickDial();
    QVERIFY(page.waitForState(Provider::Connected));
    QQuickItem *dial = page.harness.item("connectDial");
    // Shows that the turning seen below comes from disconnecting and was not left over from
    // connecting.
    QVERIFY(!dial->property("turning").toBool());

    page.clickDial();
    // Compared without waiting: the click itself must change the state, and the checks up to the
    // final wait have to fit within the 600 ms stop deadline.
    QCOMPARE(page.state(), int(Provider::Disconnecting));
    QCOMPARE(dial->property("text").toString(), QStringLiteral("در حال قطع"));
    QVERIFY(!dial->isEnabled());
    QVERIFY(dial->property("turning").toBool());

    // The string form is needed because the dial is held as a QQuickItem, and that class has no
    // clicked signal of its own; the signal belongs to the QML type.
    QSignalSpy clicks(dial, SIGNAL(clicked()));
    page.clickDial();
    QCOMPARE(clicks.size(), 0);
    QCOMPARE(page.state(), int(Provider::Disconnecting));

    // Reduced motion stops the bezel even while busy.
    page.harness.provider->savePreferences(true, 100);
    // The flag must drop at once, while the rotation below is retried because the bezel may take a
    // moment to settle at zero.
    QVERIFY(!dial->property("turning").toBool());
    QTRY_COMPARE(page.harness.item("dialBezel")->rotation(), 0.0);

    QVERIFY(page.waitForState(Provider::Disconnected));
    // One run proves that the ignored click did not launch a second engine.
    QCOMPARE(page.engineFixture.engine.runCount(), 1);
    QVERIFY(dial->isEnabled());
    QCOMPARE(page.harness.warnings(), QStringList());
}

void DashboardPageTest::anErrorReplacesTheStateWordInThePill_data()
{
    // The numbers are the provider's states, from 0 for disconnected to 4 for error; the test
    // compares them with Provider's enumerators.
    QTest::addColumn<int>("state");
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QString>("caption");

    // A script step that makes the engine print one JSON object with the error text in place of
    // %1.
    const QString error = QStringLiteral("print {\"error\":\"%1\"}").arg(engineError);
    const QString up = StandinEngine::printConnected(30, 0);
    const QString exit = QStringLiteral("exit 1");
    // The error stays after the user cancels the failed attempt.
    QTest::newRow("disconnected") << 0 << QStringList{error, exit} << QStringLiteral("اتصال");
    // Without an exit step the engine keeps running after its error, so the attempt stays in the
    // connecting state.
    QTest::newRow("connecting") << 1 << QStringList{error} << QStringLiteral("لغو اتصال");
    QTest::newRow("connected") << 2 << QStringList{up, error} << QStringLiteral("قطع اتصال");
    // The tunnel comes up and reports an error, then the test's click asks for a stop that the
    // engine ignores, which holds the state.
    QTest::newRow("disconnecting") << 3 << QStringList{up, error, QStringLiteral("ignore-close")}
                                   << QStringLiteral("در حال قطع");
    // Same script as the first row. Here the test does not cancel, so the failed state remains and
    // the dial offers another try.
    QTest::newRow("error") << 4 << QStringList{error, exit} << QStringLiteral("اتصال دوباره");
}

void DashboardPageTest::anErrorReplacesTheStateWordInThePill()
{
    QFETCH(int, state);
    QFETCH(QStringList, script);
    QFETCH(QString, caption);

    Dashboard page;
    QVERIFY(page.start());
    // The normal colour beforehand, so that the danger colour later is known to come from the
    // error.
    QCOMPARE(page.colour("statusText"), page.theme("accent"));
    page.engineFixture.engine.setScript(script);
    page.clickDial();
    // Every row waits for the error first; only then does each take its own way to the wanted
    // state.
    QTRY_COMPARE(page.model().value("error").toString(), engineError);
    if (state == Provider::Disconnected) {
        QVERIFY(page.waitForState(Provider::Error));
        // Called on the provider directly, since a click on the dial in the error state would
        // connect again.
        page.harness.provider->cancelConnection();
    } else if (state == Provider::Disconnecting) {
        // A click while still connecting would cancel the attempt instead of starting a
        // disconnect.
        QVERIFY(page.waitForState(Provider::Connected));
        page.clickDial();
    } else {
        QVERIFY(page.waitForState(state));
    }
    // The disconnecting branch has not waited for its state, so this also checks that the click
    // took effect at once.
    QCOMPARE(page.state(), state);

    QCOMPARE(page.text("statusText"), engineError);
    QCOMPARE(page.colour("statusText"), page.theme("danger"));
    // A screen reader must hear the error as well, not the state word it replaced.
    QCOMPARE(accessible(page.harness.item("statusPill"))->text(QAccessible::Name), engineError);
    QCOMPARE(page.harness.item("connectDial")->property("text").toString(), caption);
    QCOMPARE(page.harness.warnings(), QStringList());
}

// While renewals go unanswered the tunnel stays up, and the page says so quietly.
void DashboardPageTest::aRenewalWithoutAnAnswerShowsAQuietNote()
{
    bool serviceDown = false; // before the page, whose service answers with it
    Dashboard page;
    // Replaces the whole set of timeouts, so the stop deadline chosen in Dashboard's constructor
    // no longer applies.
    ClientProvider::Timeouts timeouts = EngineFixture::shortTimeouts();
    // The first renewal is due after 1500 ms, leaving time to connect and then take the service
    // down. Retries wait between 50 and 100 ms, so both failure and recovery show within the
    // default wait of QTRY_VERIFY.
    timeouts.renewMs = 1500;
    timeouts.renewRetryMs = 50;
    timeouts.renewRetryMaxMs = 100;
    page.harness.provider->setTimeouts(timeouts);
    // The flag is captured by reference and read at each request, so flipping it changes the next
    // renewal's answer. Connect requests succeed either way.
    page.harness.service.setResponder("game-profile", [&](const FakeAccountService::Request &r) {
        if (r.json().value("action").toString() == QLatin1String("connect"))
            return Answer::json({{"profile", QString::fromUtf8(EngineFixture::validProfile())}});
        return serviceDown ? Answer::json({}, 503) : Answer::json({});
    });
    QVERIFY(page.start());
    QQuickItem *note = page.harness.item("renewalNote");
    QVERIFY(note);
    QVERIFY(!note->isVisible());
    page.engineFixture.engine.setScript({StandinEngine::printConnected(30, 0)});
    page.clickDial();
    QVERIFY(page.waitForState(Provider::Connected));

    serviceDown = true;
    QTRY_VERIFY(note->isVisible());
    // The failed renewal must leave both the state and the pill's wording as they were.
    QCOMPARE(page.state(), int(Provider::Connected));
    QCOMPARE(page.text("statusText"), QStringLiteral("متصل · WireGuard"));
    QCOMPARE(page.text("renewalNote"),
             QStringLiteral("تمدید مجوز اتصال انجام نشد؛ اتصال برقرار است و دوباره "
                            "تلاش می‌شود."));
    QCOMPARE(page.colour("renewalNote"), page.theme("warning"));
    QCOMPARE(accessible(note)->text(QAccessible::Name), page.text("renewalNote"));

    // The next retry succeeds, which must clear the note without the user doing anything.
    serviceDown = false;
    QTRY_VERIFY(!note->isVisible());
    QCOMPARE(page.state(), int(Provider::Connected));
    // Neither the failure nor the recovery may raise a toast; the note is the whole message.
    QVERIFY(!page.harness.toastShown());
    QCOMPARE(page.harness.warnings(), QStringList());
}

// The note says the tunnel is up: while the engine has not reported a tunnel yet it stays
// hidden, although an unanswered renewal is being tried again.
void DashboardPageTest::theRenewalNoteWaitsForTheTunnel()
{
    Dashboard page;
    ClientProvider::Timeouts timeouts = EngineFixture::shortTimeouts();
    timeouts.renewMs = 1000;
    timeouts.renewRetryMs = 50;
    timeouts.renewRetryMaxMs = 100;
    // Keeps the attempt alive well past the renewal due at 1000 ms. With a shorter deadline it
    // could end before a renewal fails.
    timeouts.connectMs = 30000;
    page.harness.provider->setTimeouts(timeouts);
    page.harness.service.setResponder("game-profile", [](const FakeAccountService::Request &r) {
        if (r.json().value("action").toString() == QLatin1String("connect"))
            return Answer::json({{"profile", QString::fromUtf8(EngineFixture::validProfile())}});
        return Answer::json({}, 503);
    });
    QVERIFY(page.start());
    page.engineFixture.engine.setScript({}); // runs, but never reports a tunnel
    page.clickDial();

    // Waiting for the retry flag first gives the hidden note its meaning: before a renewal has
    // failed it would be hidden anyway.
    QTRY_VERIFY(page.model().value("renewalRetrying").toBool());
    QCOMPARE(page.state(), int(Provider::Connecting));
    QVERIFY(!page.harness.item("renewalNote")->isVisible());
    QCOMPARE(page.harness.warnings(), QStringList());
}

void DashboardPageTest::theTilesAndThePickerOpenTheOtherPages()
{
    Dashboard page;
    QVERIFY(page.start());
    QQuickItem *tile = page.harness.item("selectedTile_cs2");
    QQuickItem *add = page.harness.item("addGameTile");
    QVERIFY(tile && add);
    // The add tile follows the game tile in the grid, so in a right-to-left flow it has the
    // smaller x.
    QVERIFY2(add->x() < tile->x(), "the grid flows from right to left");
    QCOMPARE(tile->property("favorite").toBool(), false);

    page.harness.click(page.harness.item("regionTest"));
    // Page 2 opens from the region control and page 1 from the add tile; destination0 leads back
    // to the dashboard.
    QCOMPARE(page.harness.window()->property("current").toInt(), 2);
    page.harness.click(page.harness.item("destination0"));
    // Items are looked up again after each page change, because a pointer from before the change
    // may no longer be valid.
    QTRY_VERIFY(page.harness.item("addGameTile"));
    page.harness.click(page.harness.item("addGameTile"));
    QCOMPARE(page.harness.window()->property("current").toInt(), 1);
    page.harness.click(page.harness.item("destination0"));
    QTRY_VERIFY(page.harness.item("selectedTile_cs2"));

    page.harness.click(page.harness.item("favoriteStar"));
    // The model must hold the favourite right after the click, whereas the tile is given time to
    // follow.
    QVERIFY(page.model().value("favorites").toStringList().contains("cs2"));
    QTRY_VERIFY(page.harness.item("selectedTile_cs2")->property("favorite").toBool());
    // Comes last because clicking the tile deselects the game, which removes the tile the earlier
    // steps need.
    page.harness.click(page.harness.item("selectedTile_cs2"));
    QVERIFY(!page.model().value("selected").toStringList().contains("cs2"));
    QTRY_VERIFY(!page.harness.item("selectedTile_cs2"));
    QCOMPARE(page.harness.warnings(), QStringList());
}

void DashboardPageTest::eachStateClickCallsItsOperation_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("call");
    QTest::newRow("disconnected") << 0 << QStringLiteral("اتصال") << "connectSession";
    QTest::newRow("connecting") << 1 << QStringLiteral("لغو اتصال") << "cancelConnection";
    QTest::newRow("connected") << 2 << QStringLiteral("قطع اتصال") << "disconnectSession";
    // An empty name means that no call is expected.
    QTest::newRow("disconnecting") << 3 << QStringLiteral("در حال قطع") << QString();
    QTest::newRow("error") << 4 << QStringLiteral("اتصال دوباره") << "connectSession";
}

// Loads the dial alone in a small window, so each state can be set directly without an engine or
// service to reach it.
void DashboardPageTest::eachStateClickCallsItsOperation()
{
    QFETCH(int, state);
    QFETCH(QString, caption);
    QFETCH(QString, call);
    // Qt Quick Controls takes its style before the first import of the module, so this precedes
    // the QML below.
    QmlHarness::useControlsStyle();
    WarningLog log;
    // Declared before the engine so that it outlives it: the engine's context holds a plain
    // pointer to the recorder.
    CallRecorder recorder;
    QQmlEngine engine;
    // Both names must be in the context before the component is created, or its first bindings
    // would not find them.
    engine.rootContext()->setContextProperty("provider", &recorder);
    engine.rootContext()->setContextProperty("uiFontFamily", QString());
    QQmlComponent component(&engine);
    // The alias lets the test reach the dial from outside the document. The URL gives the inline
    // source a location for resolving imports.
    component.setData("import QtQuick\nimport \"qrc:/qml/components\"\n"
                      "Window { visible: true; width: 208; height: 208\n"
                      "property alias dial: dial\nConnectDial { id: dial } }",
                      QUrl("qrc:/test/DialWindow.qml"));
    std::unique_ptr<QObject> window(component.create());
    QVERIFY2(window, qPrintable(component.errorString()));
    // Mouse events need a window that is on screen.
    QVERIFY(QTest::qWaitForWindowExposed(qobject_cast<QWindow *>(window.get())));
    QObject *dial = window->property("dial").value<QObject *>();
    dial->setProperty("connectionState", state);
    QCOMPARE(dial->property("text").toString(), caption);

    QCOMPARE(accessible(dial)->text(QAccessible::Name), caption);

    // 104 is half of 208, so the click lands in the centre of the window.
    QTest::mouseClick(qobject_cast<QWindow *>(window.get()), Qt::LeftButton, Qt::NoModifier,
                      QPoint(104, 104));
    QCOMPARE(recorder.calls, call.isEmpty() ? QStringList() : QStringList{call});
    // Assistive technology presses the dial with the same effect.
    pressThroughAccessibility(dial);
    // The recorder does not change the dial's state, so the second press repeats the first. For
    // the connected row the list is disconnectSession twice; for disconnecting it is still empty.
    QCOMPARE(recorder.calls, call.isEmpty() ? QStringList() : (QStringList{call, call}));
    QCOMPARE(log.warnings(), QStringList());
}

void DashboardPageTest::assistiveTechnologyReadsAndPressesThePage()
{
    Dashboard page;
    QVERIFY(page.start());
    auto name = [&](const char *objectName) {
        return accessible(page.harness.item(QString::fromLatin1(objectName)))
            ->text(QAccessible::Name);
    };
    QCOMPARE(name("connectDial"), QStringLiteral("اتصال"));
    // The accessible name joins the label with the value, since the visible text of this item is
    // just the dash and would mean nothing when read alone.
    QCOMPARE(name("dashboardRtt"), QStringLiteral("زمان دست‌دهی با نود: —"));
    QCOMPARE(name("dashboardLoss"), QStringLiteral("پکت‌لاست تونل: —"));
    QCOMPARE(name("dashboardTunnelled"), QStringLiteral("برنامه‌های تونل: ۰"));
    QCOMPARE(name("statusPill"), QStringLiteral("قطع"));
    QCOMPARE(name("addGameTile"), QStringLiteral("افزودن برنامه یا بازی"));
    // The tile is named after what pressing it does, which is to remove CS2 from the selection.
    QCOMPARE(name("selectedTile_cs2"), QStringLiteral("حذف CS2 از انتخاب"));

    // Must lead to the same page 1 as a mouse click on this tile.
    pressThroughAccessibility(page.harness.item("addGameTile"));
    QCOMPARE(page.harness.window()->property("current").toInt(), 1);
    QCOMPARE(page.harness.warnings(), QStringList());
}

// The moc output is included below because the Q_OBJECT classes are defined in this .cpp and not
// in a header.
QTEST_MAIN(DashboardPageTest)
#include "DashboardPageTest.moc"
