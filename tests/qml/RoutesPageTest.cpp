// The Routes page with the real provider and account client against the fake account service,
// and the stand-in tunnel engine for a running connection.
#include "QmlHarness.h"
#include "support/Fixtures.h"
#include "support/StandinEngine.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QJsonArray>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Whether some item below root shows exactly this text.
bool showsText(QObject *root, const QString &text)
{
    // An object without a text property gives an empty string, so it does not match a caption.
    // Visibility is not looked at: a hidden item with the text counts too.
    if (root->property("text").toString() == text)
        return true;
    const QList<QObject *> children = QmlHarness::sceneChildren(root);
    return std::any_of(children.begin(), children.end(),
                       [&text](QObject *child) { return showsText(child, text); });
}

} // namespace

// Every test gets a new harness and a new engine through init() and cleanup(), while the program
// folder and the launch file are made once for all. A test first sets the game selection or the
// engine script and then calls open().
class RoutesPageTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void theSelectedGamesAreListedWithTheirLaunchFiles();
    void noGameSelected();
    void thePathAndTheCheckFollowTheConnection();

private:
    void open();
    QString text(const QString &name) const
    {
        return harness->item(name)->property("text").toString();
    }
    QVariantMap model() const { return harness->provider->model(); }

    QTemporaryDir programs;
    QString launchFile;
    std::unique_ptr<QmlHarness> harness;
    std::unique_ptr<StandinEngine> engine;
};

void RoutesPageTest::initTestCase()
{
    TestEnvironment::isolateSettings();
    // The tunnel program is copied so that it lies in the folder that init() gives the provider as
    // its program folder.
    QVERIFY(QFile::copy(StandinEngine::programFolder() + "/tovrin-tunnel",
                        programs.filePath("tovrin-tunnel")));
    launchFile = programs.filePath("cs2.exe");
    QFile file(launchFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The two letters that a Windows executable begins with. The file is closed, and so written
    // out, at the end of the function.
    file.write("MZ");
}

void RoutesPageTest::init()
{
    TestEnvironment::clearSettings();
    // Stored after the clearing, which would remove it, and before the harness makes its provider,
    // so that the setting is there from the beginning.
    QSettings().setValue("executables/cs2", launchFile);
    engine = std::make_unique<StandinEngine>();
    harness = std::make_unique<QmlHarness>();
    harness->provider->setProgramFolder(programs.path());
}

void RoutesPageTest::cleanup()
{
    harness.reset();
    engine.reset();
}

// Signs in and goes to the Routes page. A failed check in here ends only this function, and the
// test that called it continues.
void RoutesPageTest::open()
{
    // The node gets one route, which the path test expects to see as the step between the user's
    // device and the node.
    QJsonObject frankfurt = Fixtures::node();
    frankfurt.insert("routes", QJsonArray{Fixtures::route("fra-1-ist", "Via Istanbul")});
    // Both answers are set before signing in, so a request that follows the sign-in already finds
    // them.
    harness->service.setAnswer("servers",
                               FakeAccountService::Answer::json(Fixtures::serverList({frankfurt})));
    harness->service.setAnswer(
        "game-profile", FakeAccountService::Answer::json(
                            {{"profile", QString::fromLatin1(Fixtures::wireGuardProfile())}}));
    QVERIFY(harness->start());
    QVERIFY(harness->signIn());
    // The servers arrive after the main layout shows, so they are waited for before the page is
    // opened.
    QTRY_VERIFY(!model()["servers"].toList().isEmpty());
    harness->click(harness->item("destination3"));
    QVERIFY(harness->item("routesCheck"));
}

void RoutesPageTest::theSelectedGamesAreListedWithTheirLaunchFiles()
{
    // Added to cs2, which is selected from the start. It has no launch file stored, so its row is
    // expected to end in a dash.
    harness->provider->toggleGame("valorant");
    open();
    QString cs2Path;
    // The path is taken from the model, so the test compares the page with what the provider
    // reports and not with its own spelling of the path.
    for (const QVariant &game : model()["games"].toList())
        if (game.toMap()["id"] == "cs2")
            cs2Path = game.toMap()["path"].toString();
    QVERIFY(!cs2Path.isEmpty());

    QQuickItem *cs2 = harness->item("routesGame_cs2");
    QQuickItem *valorant = harness->item("routesGame_valorant");
    QCOMPARE(cs2->property("text").toString(), "CS2   ·   " + cs2Path);
    QCOMPARE(valorant->property("text").toString(), QStringLiteral("Valorant   ·   —"));
    QVERIFY2(cs2->y() < valorant->y(), "catalogue order");
    // A game that is not selected has no row at all, not just a hidden one.
    QVERIFY(!harness->item("routesGame_pubg"));
    QVERIFY(!harness->item("routesNoGame")->isVisible());
    QCOMPARE(harness->warnings(), QStringList());
}

void RoutesPageTest::noGameSelected()
{
    // Toggling the one game selected from the start leaves the selection empty.
    harness->provider->toggleGame("cs2");
    open();
    QVERIFY(harness->item("routesNoGame")->isVisible());
    QVERIFY(!harness->item("routesGame_cs2"));
    QCOMPARE(harness->warnings(), QStringList());
}

void RoutesPageTest::thePathAndTheCheckFollowTheConnection()
{
    // The script has to be in place before connectSession() starts the engine.
    engine->setScript({StandinEngine::printConnected(30, 0)});
    open();
    QCOMPARE(text("routesGamePath"), QStringLiteral("مسیر بازی  Frankfurt 1"));
    QQuickItem *steps = harness->item("routesPath");
    QCOMPARE(steps->property("columns").toInt(), 4);
    QCOMPARE(steps->property("layoutDirection").toInt(), int(Qt::RightToLeft));
    const QStringList captions{"دستگاه کاربر", "Via Istanbul", "Frankfurt 1", "مقصد بازی"};
    // Starting from the full width makes the first step lie inside the path; each later one must
    // then lie further left. In a path 800 wide, positions 600, 400, 200 and 0 would pass.
    qreal previousX = steps->width();
    for (int index = 0; index < captions.size(); ++index) {
        QQuickItem *step = harness->item(QStringLiteral("routesStep%1").arg(index));
        // The caption may sit anywhere inside the step, so the whole subtree is searched.
        QVERIFY2(showsText(step, captions[index]), qPrintable(captions[index]));
        QVERIFY2(step->x() < previousX, "the path flows right to left");
        previousX = step->x();
    }

    QSignalSpy notices(harness->provider.get(), &Provider::notice);
    QCOMPARE(text("routesWireGuard"), QStringLiteral("WireGuard · —"));
    harness->click(harness->item("routesCheck"));
    QCOMPARE(notices.size(), 1);
    // Taking the notice out empties the spy, so the count further down starts from zero again.
    QCOMPARE(notices.takeFirst().first().toString(), QStringLiteral("ابتدا به نود وصل شوید."));

    harness->provider->connectSession();
    QTRY_COMPARE(model()["state"].toInt(), int(Provider::Connected));
    // A Latin technical line with Latin digits.
    QCOMPARE(text("routesWireGuard"), QStringLiteral("WireGuard · 1"));
    // The route cannot be changed while a connection is running.
    QVERIFY(!harness->item("routesPicker")->isEnabled());
    harness->click(harness->item("routesCheck"));
    // Counts from before the connection was made, so it also shows that connecting sent no notice
    // of its own. The check is not waited for: its notice has to come during the click.
    QCOMPARE(notices.size(), 1);
    QVERIFY(notices.first().first().toString() != QStringLiteral("ابتدا به نود وصل شوید."));
    QCOMPARE(harness->warnings(), QStringList());
}

QTEST_MAIN(RoutesPageTest)
#include "RoutesPageTest.moc"
