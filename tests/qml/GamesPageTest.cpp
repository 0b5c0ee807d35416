// The games page driven through its controls, against the real provider and account client
// and the fake account service; connections run the stand-in tunnel engine.
#include "QmlHarness.h"
#include "app/PersianFormat.h"
#include "provider/EngineFixture.h"
#include "support/Fixtures.h"
#include "support/StandinEngine.h"
#include "support/TestEnvironment.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QtQuickTest/quicktest.h>

using Answer = FakeAccountService::Answer;

// A provider that publishes only the model the side panel reads, with the connection state
// of the test's choosing: states that the real provider reaches only with games selected.
class StateProvider : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantMap model READ model NOTIFY changed)

public:
    // The map is built anew on each call from the current state, so a binding sees a new state
    // only when it reads the model again. The entries other than the state stay fixed: no servers,
    // no gateway and no chosen server.
    QVariantMap model() const
    {
        return {{"scale", 100},
                {"reduced", false},
                {"state", state},
                {"fetching", false},
                {"servers", QVariantList()},
                {"gateway", QVariantMap()},
                {"selectedServer", QString()}};
    }

    // Assigning this does not emit changed(), so the test sets it before the panel is created and
    // its bindings first read the model.
    int state = 0;

signals:
    void changed();
};

namespace {

// The message shown in place of tiles when search and filter leave nothing, compared word for word
// in theFiltersNarrowTheLibrary.
const QString noResults =
    QStringLiteral("موردی مطابق جست‌وجو و فیلتر پیدا نشد.");
// The ids on the games tab in the order of the grid. They are compared as ordered lists, so a
// change in catalogue order has to be repeated here.
const QStringList allGames{"cs2", "valorant", "pubg", "dota", "fortnite", "apex", "cod", "r6"};

// A file in the folder, returned as a local-file URL.
QUrl makeFile(const QTemporaryDir &folder, const QString &name)
{
    // Opening for writing truncates, so a name used by two tests, such as cs2.exe, simply gets
    // fresh content. The file is closed when the function returns, before any caller binds it.
    QFile file(folder.filePath(name));
    file.open(QIODevice::WriteOnly);
    file.write("MZ");
    return QUrl::fromLocalFile(file.fileName());
}

// Reads the provider's own list, not the tiles or the side panel, so it keeps the stored order and
// also holds ids that the catalogue does not know.
QStringList selection(QmlHarness &harness)
{
    return harness.provider->model().value(QStringLiteral("selected")).toStringList();
}

// The provider's entry for one id. An unknown id gives an empty map, whose fields read as false or
// as an empty string.
QVariantMap record(QmlHarness &harness, const QString &id)
{
    for (const QVariant &game : harness.provider->model().value(QStringLiteral("games")).toList())
        if (game.toMap().value(QStringLiteral("id")).toString() == id)
            return game.toMap();
    return {};
}

// The numbers are those named in the rows of
// theConnectButtonIsEnabledWhenItCanActInEveryState_data: 0 disconnected, 1 connecting, 2
// connected, 3 disconnecting, 4 error.
int state(QmlHarness &harness)
{
    return harness.provider->model().value(QStringLiteral("state")).toInt();
}

// Signs in and opens the games page.
bool openGamesPage(QmlHarness &harness)
{
    if (!harness.start() || !harness.signIn())
        return false;
    // The navigation item may appear only some time after signing in, so it is waited for before
    // the click.
    if (!QTest::qWaitFor([&] { return harness.item("destination1"); }))
        return false;
    harness.click(harness.item("destination1"));
    // Finding the grid is not enough: item positions are set in the polish step before a frame,
    // and the tests click tiles and compare their coordinates. Waiting for polish makes those
    // positions final.
    return QTest::qWaitFor([&] { return harness.item("gamesGrid"); }) &&
           QQuickTest::qWaitForPolish(harness.window());
}

// The ids of the tiles the library shows, in the grid's order.
QStringList shownTiles(QmlHarness &harness)
{
    QStringList ids;
    // The grid's children can include items that are not tiles, so the name prefix picks them out.
    // isVisible() is the effective visibility, which leaves out tiles hidden by the search, the
    // filter or a hidden parent. The prefix has nine characters, so "gameTile_cs2" becomes "cs2".
    for (QQuickItem *child : harness.item("gamesGrid")->childItems())
        if (child->objectName().startsWith(QLatin1String("gameTile_")) && child->isVisible())
            ids.append(child->objectName().mid(9));
    return ids;
}

// Chooses a filter and waits until the library has placed its tiles.
bool setFilter(QmlHarness &harness, int index)
{
    // Index 0 shows the whole tab, 1 the favourites and 2 the entries with a launch file. The
    // index is set directly instead of through the popup, so the library has to follow the
    // property itself.
    harness.item("gamesFilter")->setProperty("currentIndex", index);
    return QQuickTest::qWaitForPolish(harness.window());
}

bool dialogOpen(QmlHarness &harness, const char *name)
{
    // A dialog that has not been created yet counts as closed, because the dialogs are made only
    // on first use.
    const QObject *dialog = harness.find(QString::fromLatin1(name));
    return dialog && dialog->property("visible").toBool();
}

// Accepts the open dialog once it has listed its folder and selected the file.
bool acceptFile(QmlHarness &harness, const char *name, const QUrl &file)
{
    // The dialog must exist by now, so callers open it first, through harness.openFileDialog.
    QObject *dialog = harness.find(QString::fromLatin1(name));
    // Accepting earlier would hand over whatever file was current at that moment, or none. If the
    // wait runs out the function returns false and leaves the dialog open.
    if (!QTest::qWaitFor([&] { return dialog->property("currentFile").toUrl() == file; }))
        return false;
    // This only starts the acceptance. Callers wait for the dialog to close or for the result to
    // show before they check anything.
    QMetaObject::invokeMethod(dialog, "accept");
    return true;
}

} // namespace

// Each test function makes its own engine and page, so what passes between tests is the stored
// settings and launchFolder. A test that needs a stored setting writes it before it constructs its
// QmlHarness.
class GamesPageTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestEnvironment::isolateSettings(); }
    void init()
    {
        // Qt Test calls init() before every test function and every data row, so a selection or
        // launch path stored by one does not become the starting state of the next.
        TestEnvironment::clearSettings();
        QVERIFY(launchFolder.isValid());
    }

    void searchMatchesEitherNameIgnoringCaseAndSurroundingSpaces_data()
    {
        QTest::addColumn<bool>("applications");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("English name") << false << "dota" << QStringList{"dota"};
        QTest::newRow("letter case and spaces") << false << "  RaInBoW " << QStringList{"r6"};
        QTest::newRow("Persian name")
            << false << QStringLiteral("ولورانت") << QStringList{"valorant"};
        QTest::newRow("Persian name with spaces")
            << false << QStringLiteral("  لجندز ") << QStringList{"apex"};
        // The query runs from the English name into the Persian one, so it is found only if both
        // names are searched together and not one at a time.
        QTest::newRow("across both names")
            << false << QStringLiteral("cs2 کانتر") << QStringList{"cs2"};
        // Several matches keep the catalogue order; they are not ranked by where the letter
        // occurs.
        QTest::newRow("part of several names")
            << false << "o" << QStringList{"valorant", "dota", "fortnite", "cod", "r6"};
        // Once the surrounding spaces are dropped the query is empty, and an empty query hides
        // nothing.
        QTest::newRow("blank query") << false << "   " << allGames;
        // The search covers the shown tab only, so an application's name finds nothing among the
        // games.
        QTest::newRow("an application on the games tab") << false << "discord" << QStringList();
        QTest::newRow("applications tab") << true << "DISCORD" << QStringList{"discord"};
        QTest::newRow("applications tab, Persian")
            << true << QStringLiteral("استیم") << QStringList{"steam"};
        QTest::newRow("no match") << false << "zzz" << QStringList();
    }

    void searchMatchesEitherNameIgnoringCaseAndSurroundingSpaces()
    {
        QFETCH(bool, applications);
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        QmlHarness harness;
        QVERIFY(openGamesPage(harness));
        // The unsearched library is checked first, so a short list afterwards is known to come
        // from the query.
        QCOMPARE(shownTiles(harness), allGames);
        if (applications)
            harness.click(harness.item("gamesTabApplications"));
        // There is no wait after this: the visibility of the tiles has to follow the text at once.
        // Only their positions would need a polish, and this test does not read them.
        harness.item("gamesSearch")->setProperty("text", query);
        QCOMPARE(shownTiles(harness), expected);
        QCOMPARE(harness.item("gamesNoResults")->isVisible(), expected.isEmpty());
        QCOMPARE(harness.warnings(), QStringList());
    }

    void anUninstalledTileAsksForItsLaunchFileAndIsSelectedOnceItHasOne()
    {
        QmlHarness harness;
        QVERIFY(openGamesPage(harness));
        // With no stored selection the provider starts with cs2 selected, which is the baseline
        // that the refusals below must leave unchanged.
        QCOMPARE(selection(harness), QStringList{"cs2"});
        QVERIFY(!record(harness, "valorant").value("installed").toBool());
        // The picker is made when it is first asked for, not with the page.
        QVERIFY(!harness.find("launchFileDialog"));

        harness.click(harness.item("gameTile_valorant"));
        QTRY_VERIFY(dialogOpen(harness, "launchFileDialog"));
        // Cancelling the picker must neither bind a file nor select the tile.
        QMetaObject::invokeMethod(harness.find("launchFileDialog"), "reject");
        QTRY_VERIFY(!dialogOpen(harness, "launchFileDialog"));
        QCOMPARE(selection(harness), QStringList{"cs2"});

        // A file the launch-file rules refuse binds nothing, so the entry stays unselected.
        const QUrl refused = makeFile(launchFolder, "bad;name.exe");
        QVERIFY(harness.openFileDialog("gameTile_valorant", "launchFileDialog", refused));
        QVERIFY(acceptFile(harness, "launchFileDialog", refused));
        // The dialog is closed before the provider is read, so the unchanged record shows a
        // refusal and not an acceptance that is still under way.
        QTRY_VERIFY(!dialogOpen(harness, "launchFileDialog"));
        QVERIFY(!record(harness, "valorant").value("installed").toBool());
        QCOMPARE(selection(harness), QStringList{"cs2"});

        const QUrl file = makeFile(launchFolder, "x.exe");
        QVERIFY(harness.openFileDialog("gameTile_valorant", "launchFileDialog", file));
        QVERIFY(acceptFile(harness, "launchFileDialog", file));
        QTRY_VERIFY(!dialogOpen(harness, "launchFileDialog"));
        // The provider stores the canonical path. The expected value is resolved in the same way,
        // since the temporary folder may itself be reached through a symbolic link.
        QCOMPARE(record(harness, "valorant").value("path").toString(),
                 QFileInfo(file.toLocalFile()).canonicalFilePath());
        QVERIFY(record(harness, "valorant").value("installed").toBool());
        // Binding the file also completes the selection that the click asked for, and the new id
        // goes after the existing one.
        QCOMPARE(selection(harness), (QStringList{"cs2", "valorant"}));
        QVERIFY(harness.item("gameTile_valorant")->property("selected").toBool());
        QCOMPARE(harness.warnings(), QStringList());
    }

    void theSidePanelsFileButtonBindsItsEntry()
    {
        QmlHarness harness;
        QVERIFY(openGamesPage(harness));
        const QUrl file = makeFile(launchFolder, "cs2.exe");
        QVERIFY(harness.openFileDialog("launchFile_cs2", "launchFileDialog", file));
        QVERIFY(acceptFile(harness, "launchFileDialog", file));
        QTRY_VERIFY(record(harness, "cs2").value("installed").toBool());
        // cs2 was selected from the start, and binding through the panel must not toggle it off as
        // a click on its tile would.
        QCOMPARE(selection(harness), QStringList{"cs2"});
        QCOMPARE(harness.warnings(), QStringList());
    }

    void aSelectedTileUnselectsEvenWithoutALaunchFile()
    {
        QmlHarness harness;
        QVERIFY(openGamesPage(harness));
        QVERIFY(!record(harness, "cs2").value("installed").toBool());
        QVERIFY(harness.item("gameTile_cs2")->property("selected").toBool());
        // Only selecting needs a launch file. For a selected tile the click has to unselect
        // directly, without opening the picker, even though cs2 has no file here.
        harness.click(harness.item("gameTile_cs2"));
        QCOMPARE(selection(harness), QStringList());
        QVERIFY(!dialogOpen(harness, "launchFileDialog"));
        QVERIFY(!harness.item("gameTile_cs2")->property("selected").toBool());
        QVERIFY(harness.item("gamesNothingSelected")->isVisible());
        // The count in the title is written in Persian digits, here a zero.
        QCOMPARE(harness.item("gamesSelectedTitle")->property("text").toString(),
                 QStringLiteral("انتخاب‌شده‌ها (۰)"));
        QCOMPARE(harness.warnings(), QStringList());
    }

    void theSidePanelListsTheSelectionInCatalogueOrder()
    {
        // Stored before the harness exists so that the provider starts with it. The order is the
        // reverse of the catalogue's, and "ghost" is an id that the catalogue does not contain.
        QSettings().setValue("selectedGames", QStringList{"r6", "ghost", "cs2"});
        QmlHarness harness;
        QVERIFY(openGamesPage(harness));
        // Three ids are stored but the title counts two, because the panel lists only the ids it
        // has a catalogue entry for.
        QCOMPARE(harness.item("gamesSelectedTitle")->property("text").toString(),
                 QStringLiteral("انتخاب‌شده‌ها (۲)"));
        QVERIFY(!harness.item("gamesNothingSelected")->isVisible());
        QQuickItem *first = harness.item("unselect_cs2");
        QQuickItem *second = harness.item("unselect_r6");
        // Scene coordinates make the two buttons comparable although they sit in different rows;
        // the smaller y is the higher row.
        QVERIFY(first->mapToScene({}).y() < second->mapToScene({}).y());
        harness.click(second);
        // Unselecting removes just the one id. The rest keep their stored order, and the unknown
        // id is preserved rather than dropped.
        QCOMPARE(selection(harness), (QStringList{"ghost", "cs2"}));
        // The row's item may be removed a little after the model changes, hence the wait. The
        // pointer held in second must not be used after this.
        QTRY_VERIFY(!harness.item("unselect_r6"));
        QCOMPARE(harness.warnings(), QStringList());
    }

    void theConnectButtonFollowsTheConnection()
    {
        // With a launch file already stored, clicking the tile later in the test selects cs2 at
        // once instead of opening the picker.
        QSettings().setValue("executables/cs2", makeFile(launchFolder, "cs2.exe").toLocalFile());
        QmlHarness harness;
        // The engine folder, the timeouts and the service's answers are all in place before the
        // page opens, because signing in can already start requests.
        harness.provider->setProgramFolder(StandinEngine::programFolder());
        harness.provider->setTimeouts(EngineFixture::shortTimeouts());
        harness.service.setAnswer("servers", Answer::json(Fixtures::serverList()));
        harness.service.setAnswer(
            "game-profile",
            Answer::json({{"profile", QString::fromUtf8(EngineFixture::validProfile())}}));
        StandinEngine engine;
        QVERIFY(openGamesPage(harness));
        // The server list arrives asynchronously, so the test waits for the chosen server before
        // it starts a connection.
        QTRY_COMPARE(harness.provider->model().value("selectedServer").toString(),
                     QStringLiteral("fra-1"));
        QQuickItem *button = harness.item("gamesConnect");
        // Reads the property on every call, so each check sees the caption as it is at that
        // moment.
        auto caption = [&] {
            return button->property("text").toString();
        };

        harness.click(harness.item("unselect_cs2"));
        QVERIFY(!button->isEnabled());
        QCOMPARE(caption(), QStringLiteral("اتصال"));
        harness.click(harness.item("gameTile_cs2"));
        QVERIFY(button->isEnabled());

        // An engine that never reports the tunnel keeps the connection being made.
        harness.click(button);
        QTRY_COMPARE(engine.runCount(), 1);
        // The run count shows that the engine has started, and without a report from it the state
        // stays at connecting.
        QCOMPARE(state(harness), 1);
        QCOMPARE(caption(), QStringLiteral("لغو اتصال"));
        QVERIFY(button->isEnabled());
        harness.click(button);
        QTRY_COMPARE(state(harness), 0);
        // Runs are numbered from 1. Cancelling has to reach the engine by closing its input, not
        // merely reset the state shown.
        QVERIFY(engine.inputClosed(1));

        // Set before the click that starts the second run. The reported 42 comes back below as ۴۲
        // in the handshake line. Ignoring the closed input keeps the engine running for a while,
        // so the disconnecting state lasts long enough to be checked.
        engine.setScript({StandinEngine::printConnected(42, 1.5), "ignore-close"});
        harness.click(button);
        QTRY_COMPARE(state(harness), 2);
        QCOMPARE(caption(), QStringLiteral("قطع اتصال"));
        QVERIFY(button->isEnabled());
        QCOMPARE(harness.item("gamesHandshake")->property("text").toString(),
                 QStringLiteral("دست‌دهی نود   ۴۲ میلی‌ثانیه"));
        harness.click(button);
        // Compared without waiting: the state must change within the click itself, so that the
        // button is disabled before it could be pressed again.
        QCOMPARE(state(harness), 3);
        QCOMPARE(caption(), QStringLiteral("در حال قطع"));
        QVERIFY(!button->isEnabled());
        // Waits for disconnecting to end, whichever state follows. The handshake figure belongs to
        // the ended connection, so a dash replaces it.
        QTRY_VERIFY(state(harness) != 3);
        QCOMPARE(harness.item("gamesHandshake")->property("text").toString(),
                 QStringLiteral("دست‌دهی نود   — میلی‌ثانیه"));
        QCOMPARE(harness.warnings(), QStringList());
    }

    // The rule behind the rows: starting or retrying, states 0 and 4, needs a selected entry;
    // cancelling or disconnecting, states 1 and 2, works without one; state 3 leaves the button
    // disabled even with a selection.
    void theConnectButtonIsEnabledWhenItCanActInEveryState_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("caption");
        const QString connect = QStringLiteral("اتصال");
        const QString retry = QStringLiteral("تلاش دوباره");
        QTest::newRow("disconnected, nothing selected") << 0 << false << false << connect;
        QTest::newRow("disconnected, selected") << 0 << true << true << connect;
        QTest::newRow("connecting, nothing selected")
            << 1 << false << true << QStringLiteral("لغو اتصال");
        QTest::newRow("connected, nothing selected")
            << 2 << false << true << QStringLiteral("قطع اتصال");
        QTest::newRow("disconnecting, selected")
            << 3 << true << false << QStringLiteral("در حال قطع");
        QTest::newRow("error, nothing selected") << 4 << false << false << retry;
        QTest::newRow("error, selected") << 4 << true << true << retry;
    }

    void theConnectButtonIsEnabledWhenItCanActInEveryState()
    {
        QFETCH(int, state);
        QFETCH(bool, selected);
        QFETCH(bool, enabled);
        QFETCH(QString, caption);
        // Qt Quick Controls takes its style before the first import of the controls, so this comes
        // before any QML is loaded.
        QmlHarness::useControlsStyle();
        WarningLog log;
        // Declared before the QML engine, and so destroyed after it: the context properties hold
        // plain pointers to provider and persian, which have to outlive the bindings that use
        // them.
        StateProvider provider;
        provider.state = state;
        PersianFormat persian;
        QQmlEngine engine;
        engine.rootContext()->setContextProperty("provider", &provider);
        engine.rootContext()->setContextProperty("persian", &persian);
        engine.rootContext()->setContextProperty("uiFontFamily", QGuiApplication::font().family());
        QQmlComponent component(&engine);
        // The panel is created alone from inline QML, without a window or a page around it. The
        // URL given here only serves to resolve relative names and to label errors; the import
        // itself is absolute.
        component.setData(QByteArray("import \"qrc:/qml/pages\"\nGamesSidePanel { width: 175 }"),
                          QUrl("qrc:/test/SidePanel.qml"));
        std::unique_ptr<QObject> panel(component.create());
        QVERIFY2(panel, qPrintable(component.errorString()));
        const QVariantMap cs2{{"id", "cs2"}, {"name", "CS2"}};
        // Set after creation, as the page would supply it; the bindings update at once, so the
        // button can be read straight away.
        panel->setProperty("entries", selected ? QVariantList{cs2} : QVariantList());
        QObject *button = QmlHarness::findNamed(panel.get(), "gamesConnect");
        QCOMPARE(button->property("enabled").toBool(), enabled);
        QCOMPARE(button->property("text").toString(), caption);
        QCOMPARE(log.warnings(), QStringList());
    }

    void everyControlHasAnAccessibleName()
    {
        QmlHarness harness;
        QVERIFY(openGamesPage(harness));
        // Controls that belong to an entry carry its name, as in the two side panel buttons for
        // CS2, so that a screen reader can tell one row's buttons from another's. The filter's
        // name includes its current choice.
        const QList<QPair<QString, QString>> names{
            {"gamesTabGames", QStringLiteral("بازی‌ها")},
            {"gamesTabApplications", QStringLiteral("برنامه‌ها")},
            {"gamesSearch", QStringLiteral("جست‌وجو")},
            {"gamesFilter", QStringLiteral("فیلتر همه")},
            {"gamesAdd", QStringLiteral("+ افزودن بازی")},
            {"launchFile_cs2", QStringLiteral("انتخاب فایل اجرایی CS2")},
            {"unselect_cs2", QStringLiteral("حذف CS2 از انتخاب")},
            {"gamesConnect", QStringLiteral("اتصال")},
            {"gameTile_valorant", QStringLiteral("Valorant")},
        };
        for (const auto &[objectName, name] : names) {
            // The query gives null for an object without an accessible interface, so the next line
            // reports which control it was before the name is read.
            QAccessibleInterface *control =
                QAccessible::queryAccessibleInterface(harness.item(objectName));
            QVERIFY2(control, qPrintable(objectName));
            QCOMPARE(control->text(QAccessible::Name), name);
        }

        QCOMPARE(harness.warnings(), QStringList());
    }

    // The shown tab is the checked one however a tab is pressed or toggled: clicking the shown
    // tab or toggling it through assistive technology leaves it checked.
    void theShownTabIsTheCheckedOne()
    {
        QmlHarness harness;
        QVERIFY(openGamesPage(harness));
        QQuickItem *games = harness.item("gamesTabGames");
        QQuickItem *applications = harness.item("gamesTabApplications");
        // The checked tab, the unchecked one and the heading have to agree. The tab must also
        // still be checkable, since making it uncheckable would keep it checked but hide its state
        // from assistive technology.
        auto shown = [&](QQuickItem *tab, QQuickItem *other) {
            return tab->property("checkable").toBool() && tab->property("checked").toBool() &&
                   !other->property("checked").toBool() &&
                   harness.item("gamesHeadingTitle")->property("text") == tab->property("text");
        };
        // Goes through the accessibility action and not a mouse click, because a toggle reaches
        // the button by a different path and could uncheck it.
        auto toggle = [](QQuickItem *tab) {
            QAccessible::queryAccessibleInterface(tab)->actionInterface()->doAction(
                QAccessibleActionInterface::toggleAction());
        };
        QVERIFY(shown(games, applications));
        harness.click(games);
        QVERIFY(shown(games, applications));
        toggle(games);
        QVERIFY(shown(games, applications));

        harness.click(applications);
        QVERIFY(shown(applications, games));
        toggle(applications);
        QVERIFY(shown(applications, games));
        // Toggling the tab that is not shown has to switch to it, just as clicking it does.
        toggle(games);
        QVERIFY(shown(games, applications));
        QCOMPARE(harness.warnings(), QStringList());
    }

    void theLibraryFillsRowsOfFourFromTheRight()
    {
        QmlHarness harness;
        QVERIFY(openGamesPage(harness));
        QQuickItem *grid = harness.item("gamesGrid");
        // Four tiles share the width left by three gaps of 5, rounded down to whole pixels. A grid
        // 500 wide gives floor(485 / 4) = 121.
        const qreal tileWidth = std::floor((grid->width() - 15) / 4);
        const QStringList firstRow{"cs2", "valorant", "pubg", "dota"};
        for (int column = 0; column < 4; ++column) {
            QQuickItem *tile = harness.item("gameTile_" + firstRow[column]);
            QCOMPARE(tile->width(), tileWidth);
            // Column 0 touches the right edge and each further column moves left by a tile and a
            // gap. In a grid 500 wide the columns start at 379, 253, 127 and 1, so the pixel lost
            // to rounding is left over at the left edge.
            QCOMPARE(tile->x(), grid->width() - (column + 1) * tileWidth - column * 5);
            QCOMPARE(tile->y(), 0.0);
        }
        // The fifth tile wraps to the right end of the second row, below cs2. The gap between rows
        // is 6, not the 5 used between columns.
        QQuickItem *fifth = harness.item("gameTile_fortnite");
        QCOMPARE(fifth->x(), grid->width() - tileWidth);
        QCOMPARE(fifth->y(), harness.item("gameTile_cs2")->height() + 6);
    }

    void theFiltersNarrowTheLibrary()
    {
        QmlHarness harness;
        QVERIFY(openGamesPage(harness));
        QVERIFY(setFilter(harness, 1));
        QCOMPARE(shownTiles(harness), QStringList());
        QVERIFY(harness.item("gamesNoResults")->isVisible());
        QCOMPARE(harness.item("gamesNoResults")->property("text").toString(), noResults);

        // Back to the unfiltered library, since the pubg tile has to be visible before its star
        // can be clicked.
        QVERIFY(setFilter(harness, 0));
        // The star's name carries no game id, so the search starts inside the pubg tile.
        QQuickItem *star = qobject_cast<QQuickItem *>(
            QmlHarness::findNamed(harness.item("gameTile_pubg"), QStringLiteral("favoriteStar")));
        harness.click(star);
        QCOMPARE(harness.provider->model().value("favorites").toStringList(), QStringList{"pubg"});
        // The star lies on the tile, but its click must not pass through and act as a click on the
        // tile.
        QCOMPARE(selection(harness), QStringList{"cs2"});
        QVERIFY(setFilter(harness, 1));
        QCOMPARE(shownTiles(harness), QStringList{"pubg"});
        QVERIFY(!harness.item("gamesNoResults")->isVisible());

        QVERIFY(setFilter(harness, 2));
        QCOMPARE(shownTiles(harness), QStringList());
        // Bound directly through the provider while filter 2 is already chosen, so the library has
        // to pick up the change without the filter being set again.
        harness.provider->bindExecutable("dota", makeFile(launchFolder, "dota.exe"));
        QCOMPARE(shownTiles(harness), QStringList{"dota"});
        QCOMPARE(harness.warnings(), QStringList());
    }

    void theAddDialogAddsAnEntryOfTheShownTab()
    {
        QmlHarness harness;
        QVERIFY(openGamesPage(harness));
        harness.click(harness.item("gamesTabApplications"));
        QCOMPARE(harness.item("gamesAdd")->property("text").toString(),
                 QStringLiteral("+ افزودن برنامه"));
        // The add dialog and its file dialog are made when they are first asked for.
        QVERIFY(!harness.find("addGameDialog"));
        harness.click(harness.item("gamesAdd"));
        QObject *dialog = harness.find("addGameDialog");
        QVERIFY(dialog);
        QVERIFY(!harness.find("addGameFileDialog"));
        // opened becomes true only when the opening transition has ended, so the fields are filled
        // in after that.
        QTRY_VERIFY(dialog->property("opened").toBool());
        QCOMPARE(dialog->property("title").toString(), QStringLiteral("افزودن برنامه"));

        // The spaces around the name are there to show that the entry is stored with them trimmed.
        harness.item("addGameName")->setProperty("text", QStringLiteral("  Voice Chat "));
        const QUrl file = makeFile(launchFolder, "voice.exe");
        QVERIFY(harness.openFileDialog("addGameChooseFile", "addGameFileDialog", file));
        QVERIFY(acceptFile(harness, "addGameFileDialog", file));
        // The chosen file has to arrive in the add dialog before that dialog is accepted, or the
        // entry would be made without it.
        QTRY_COMPARE(harness.item("addGameFile")->property("text").toString(), file.toString());
        QMetaObject::invokeMethod(dialog, "accept");

        // An added entry is identified by its file: the canonical path, case-folded, after a
        // prefix. A file at /tmp/a/Voice.exe would get local:/tmp/a/voice.exe, so paths differing
        // only in letter case give the same id.
        const QString id = QStringLiteral("local:") +
                           QFileInfo(file.toLocalFile()).canonicalFilePath().toCaseFolded();
        QCOMPARE(record(harness, id).value("name").toString(), QStringLiteral("Voice Chat"));
        QCOMPARE(record(harness, id).value("application").toBool(), true);
        // The new entry comes after the built-in applications. Adding it does not select it, as
        // the next check shows.
        QCOMPARE(shownTiles(harness), (QStringList{"discord", "steam", id}));
        QCOMPARE(selection(harness), QStringList{"cs2"});

        // Opened again, the dialog starts empty.
        QTRY_VERIFY(!dialog->property("visible").toBool());
        harness.click(harness.item("gamesAdd"));
        QTRY_VERIFY(dialog->property("opened").toBool());
        // The same dialog object is reopened, so the fields have to be cleared explicitly;
        // otherwise the last name and file would still be there.
        QCOMPARE(harness.item("addGameName")->property("text").toString(), QString());
        QCOMPARE(harness.item("addGameFile")->property("text").toString(), QString());
        QCOMPARE(harness.warnings(), QStringList());
    }

private:
    // Lives as long as the test object, so files made by one test are still there for later ones.
    // The folder and its contents are removed when the object is destroyed.
    QTemporaryDir launchFolder;
};

// Both classes with Q_OBJECT are defined in this source file, so the moc output has to be included
// after them for their signals, slots and properties to link.
QTEST_MAIN(GamesPageTest)
#include "GamesPageTest.moc"
