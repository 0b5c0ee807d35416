// The shared components with behaviour of their own, each built alone from a line of QML.
#include "QmlHarness.h"
#include "app/PersianFormat.h"
#include "support/TestEnvironment.h"

#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

// A provider that only publishes a model of the test's choosing and records the servers
// selected through it.
class ModelProvider : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantMap model READ model NOTIFY changed)

public:
    // The interface reads one map, so a change to a single key notifies the bindings on all of
    // them.
    QVariantMap model() const { return values; }
    // Adds or replaces one entry and notifies even when the value is the same as before. Tests can
    // therefore change the model before or after a component is created.
    void set(const QString &key, const QVariant &value)
    {
        values.insert(key, value);
        emit changed();
    }
    // Only notes the id: "selectedServer" and "gateway" stay as they are, so a test that wants the
    // choice to take effect sets them itself.
    Q_INVOKABLE void selectServer(const QString &id) { chosen.append(id); }

    // The starting state is an idle client without servers, and a test overrides just the keys it
    // is about.
    QVariantMap values{{"scale", 100},
                       {"reduced", false},
                       {"state", 0},
                       {"fetching", false},
                       {"servers", QVariantList()},
                       {"gateway", QVariantMap()},
                       {"selectedServer", QString()}};
    // Keeps the order of the choices and any repetitions, so a whole sequence can be compared at
    // once.
    QStringList chosen;

signals:
    void changed();
};

namespace {

// One entry is one route. Routes to the same data centre share "node", "name" and "region" and
// differ in "id" and "routeName", and the picker groups them by that.
QVariantMap routeEntry(const QString &id, const QString &node, const QString &name,
                       const QString &region, const QString &routeName)
{
    return {
        {"id", id}, {"node", node}, {"name", name}, {"region", region}, {"routeName", routeName}};
}

// Builds one component from the interface's resources inside a fresh engine that has the
// context properties start-up gives the interface.
class Fixture
{
public:
    Fixture()
    {
        // Qt Quick Controls settles on a style when it is first loaded, so this comes before
        // anything is created in the engine.
        QmlHarness::useControlsStyle();
        QQmlContext *context = engine.rootContext();
        // The engine keeps plain pointers to these members and does not own them.
        context->setContextProperty(QStringLiteral("provider"), &provider);
        context->setContextProperty(QStringLiteral("accountSession"), &account);
        context->setContextProperty(QStringLiteral("uiFontFamily"),
                                    QGuiApplication::font().family());
        context->setContextProperty(QStringLiteral("appVersion"), QStringLiteral(TOVRIN_VERSION));
        context->setContextProperty(QStringLiteral("persian"), &persian);
    }

    // Components that read the model get it from a ModelProvider instead.
    void useModelProvider()
    {
        // Call it before create(), so that the component's first bindings already read the test's
        // model and not the real provider.
        engine.rootContext()->setContextProperty(QStringLiteral("provider"), &modelProvider);
    }

    // The fixture owns the result, so the pointer is valid until the next create() or the end of
    // the fixture. If the QML does not compile, the errors are logged and null is returned.
    QObject *create(const QByteArray &qml)
    {
        QQmlComponent component(&engine);
        // The imports are put in front of the test's line, so a line may begin with further
        // imports of its own. The URL gives the text a place among the resources, from which
        // relative addresses are resolved.
        component.setData(
            "import QtQuick\nimport QtQuick.Controls\nimport \"qrc:/qml/components\"\n" + qml,
            QUrl(QStringLiteral("qrc:/test/Component.qml")));
        object.reset(component.create());
        if (!object)
            qWarning() << component.errors();
        return object.get();
    }

    // The order of these members matters, since they are destroyed from the bottom up: first the
    // created object, then the engine, then the objects its context properties point to. Moving
    // the engine above them would leave bindings pointing at destroyed objects.
    WarningLog log;
    ClientProvider provider;
    ModelProvider modelProvider;
    AccountSession account;
    PersianFormat persian;
    QQmlEngine engine;
    std::unique_ptr<QObject> object;
};

// Calls a function written in QML. Such functions take and return QVariant as seen from C++, so
// the argument is passed as a QVariant and not as its own type. An invalid argument means a call
// without arguments, so an undefined value cannot be passed this way.
QVariant call(QObject *object, const char *method, const QVariant &argument = {})
{
    QVariant result;
    if (argument.isValid())
        QMetaObject::invokeMethod(object, method, Q_RETURN_ARG(QVariant, result),
                                  Q_ARG(QVariant, argument));
    else
        QMetaObject::invokeMethod(object, method, Q_RETURN_ARG(QVariant, result));
    return result;
}

// Lets one list mix numbers with gaps; an invalid QVariant stands for a missing measurement.
QVariantList series(std::initializer_list<QVariant> entries)
{
    return QVariantList(entries);
}

} // namespace

class ComponentsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestEnvironment::isolateSettings(); }

    void anEmptyChartDrawsTheGridFromOneHundredDown()
    {
        Fixture fixture;
        QObject *chart = fixture.create("Chart { width: 400; height: 160 }");
        QVERIFY(chart);
        // The left margin makes room for the labels and is where the x axis begins; later tests
        // use the same 55.
        QCOMPARE(chart->property("margin").toInt(), 55); // ceil(13 * 4.2)
        const QVariantList lines = call(chart, "gridLines").toList();
        QCOMPARE(lines.size(), 5);
        const QStringList labels{"100 ms", "75 ms", "50 ms", "25 ms", "0 ms"};
        for (int i = 0; i < 5; ++i) {
            const QVariantMap line = lines[i].toMap();
            QCOMPARE(line.value("label").toString(), labels[i]);
            // Of the 160 units of height, 28 are kept free, 12 of them above the plot. That leaves
            // 132 in four steps of 33, so the lines lie at 12, 45, 78, 111 and 144.
            QCOMPARE(line.value("y").toReal(), 12 + i * (160 - 28) / 4.0);
        }
        QCOMPARE(call(chart, "points", QVariantList()).toList().size(), 0);
        // With no entries there is no index to return, so a position inside the chart gives -1.
        QCOMPARE(call(chart, "indexAt", 100).toInt(), -1); // no tooltip to show
    }

    void aShownChartPaintsWithoutWarnings()
    {
        Fixture fixture;
        // The series has a gap and the second one is shorter, so painting has to cope with a
        // missing value and with unequal lengths.
        QObject *window = fixture.create(
            "Window { width: 400; height: 200; visible: true; property alias chart: chart\n"
            "Chart { id: chart; anchors.fill: parent; values: [40, null, 70]; directSeries: [90, "
            "80] } }");
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(qobject_cast<QWindow *>(window)));
        QQuickItem *chart = window->property("chart").value<QQuickItem *>();
        QTRY_VERIFY(!chart->property("available").isNull());
        // Painting happens in a later frame. The pause lets it run so that its warnings are logged
        // before they are checked; the second pause does the same for the repaint with the shorter
        // series.
        QTest::qWait(100);
        chart->setProperty("values", QVariantList{10, 20});
        QTest::qWait(100);
        QCOMPARE(fixture.log.warnings(), QStringList());
    }

    void missingEntriesKeepTheirPlaceOnTheXAxis()
    {
        Fixture fixture;
        QObject *chart = fixture.create("Chart { width: 400; height: 160 }");
        // Four entries with two gaps, one an invalid value and the other a NaN. Both kinds must be
        // left out of the points.
        const QVariantList values = series({10, QVariant(), 30, QVariant::fromValue(qQNaN())});
        chart->setProperty("values", values);
        const QVariantList points = call(chart, "points", values).toList();
        QCOMPARE(points.size(), 2);
        // The positions are spread over all four entries, not over the two that have a value: (400
        // - 55 - 12) / 3 = 111 units apart.
        const qreal step = (400 - 55 - 12) / 3.0;
        QCOMPARE(points[0].toMap().value("x").toReal(), 55.0);
        // The second point keeps the index 2 of its entry, so its x is 55 + 2 * 111 = 277, with
        // the space for the missing entry left open.
        QCOMPARE(points[1].toMap().value("index").toInt(), 2);
        QCOMPARE(points[1].toMap().value("x").toReal(), 55 + 2 * step);
        // A value of 30 on a scale of 100 lies 70 percent of the way down the plot: 12 + 132 * 0.7
        // = 104.4.
        QCOMPARE(points[1].toMap().value("y").toReal(), 12 + 132 * (1 - 30 / 100.0));
        // A gap still has a tooltip text, a dash. With no second series set, the text has no
        // second part.
        QCOMPARE(call(chart, "tipText", 1).toString(), QStringLiteral("—"));
        QCOMPARE(call(chart, "tipText", 2).toString(), QStringLiteral("30 ms"));
    }

    // The top of the scale is the largest value of the two series, but at least 100. Missing
    // entries add nothing, so the last row takes its 120 from the first series alone.
    void theScaleComesFromBothSeries_data()
    {
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QVariantList>("direct");
        QTest::addColumn<QString>("top");
        QTest::newRow("small values") << series({20, 40}) << QVariantList() << "100 ms";
        QTest::newRow("values above 100") << series({20, 180}) << QVariantList() << "180 ms";
        QTest::newRow("direct above values") << series({20, 40}) << series({250}) << "250 ms";
        QTest::newRow("direct only missing")
            << series({120}) << series({QVariant(), QVariant()}) << "120 ms";
    }

    void theScaleComesFromBothSeries()
    {
        QFETCH(QVariantList, values);
        QFETCH(QVariantList, direct);
        QFETCH(QString, top);
        Fixture fixture;
        QObject *chart = fixture.create("Chart { width: 400; height: 160 }");
        chart->setProperty("values", values);
        chart->setProperty("directSeries", direct);
        // The first grid line is the top one, so its label gives the upper end of the scale.
        QCOMPARE(call(chart, "gridLines").toList().first().toMap().value("label").toString(), top);
    }

    void theTooltipPairsValueAndDirectEntry()
    {
        Fixture fixture;
        QObject *chart = fixture.create("Chart { width: 400; height: 160 }");
        // The two series are paired by index, and a gap in one shows as a dash without moving the
        // other's values.
        chart->setProperty("values", series({42, 57}));
        chart->setProperty("directSeries", series({QVariant(), 61}));
        QCOMPARE(call(chart, "tipText", 0).toString(), QStringLiteral("42 ms   /   —"));
        QCOMPARE(call(chart, "tipText", 1).toString(), QStringLiteral("57 ms   /   61 ms"));
        // 55 is the left end of the axis and gives the first entry. 1000 lies far outside the 400
        // wide chart and gives the last one, so a position beyond the end is held to the final
        // index.
        QCOMPARE(call(chart, "indexAt", 55).toInt(), 0);
        QCOMPARE(call(chart, "indexAt", 1000).toInt(), 1);
    }

    void aPickerWithoutServersShowsDashesAndIsDisabled()
    {
        Fixture fixture;
        // This picker reads the fixture's ClientProvider, which has no servers here. Each choice
        // shows a dash and is disabled, and the test button is disabled too although it is
        // offered.
        QObject *picker = fixture.create("ProfilePicker { width: 600; offerTest: true }");
        QVERIFY(picker);
        QObject *region = QmlHarness::findNamed(picker, "regionChoice");
        QCOMPARE(region->property("displayText").toString(), QStringLiteral("ریجن · —"));
        QCOMPARE(region->property("enabled").toBool(), false);
        QCOMPARE(QmlHarness::findNamed(picker, "centreChoice")->property("displayText").toString(),
                 QStringLiteral("دیتاسنتر · —"));
        QCOMPARE(QmlHarness::findNamed(picker, "centreChoice")->property("enabled").toBool(),
                 false);
        QCOMPARE(QmlHarness::findNamed(picker, "routeChoice")->property("displayText").toString(),
                 QStringLiteral("مسیر · —"));
        QCOMPARE(QmlHarness::findNamed(picker, "routeChoice")->property("enabled").toBool(), false);
        QCOMPARE(QmlHarness::findNamed(picker, "regionTest")->property("enabled").toBool(), false);
    }

    void thePickerGroupsServersByRegionAndNode()
    {
        Fixture fixture;
        fixture.useModelProvider();
        ModelProvider &model = fixture.modelProvider;
        // Four routes to three data centres in two regions. Only Frankfurt has two routes, and
        // only Europe has two data centres.
        const QVariantList servers{routeEntry("fra-a", "fra", "Frankfurt", "Europe", "Direct"),
                                   routeEntry("fra-b", "fra", "Frankfurt", "Europe", "Istanbul"),
                                   routeEntry("ams-a", "ams", "Amsterdam", "Europe", "Direct"),
                                   routeEntry("dxb-a", "dxb", "Dubai", "Asia", "Direct")};
        model.set("servers", servers);
        // The picker takes its current place from both keys, so they are set to the same entry.
        model.set("gateway", servers[1]);
        model.set("selectedServer", "fra-b");
        QObject *picker = fixture.create("ProfilePicker { width: 600 }");
        QVERIFY(picker);
        QObject *region = QmlHarness::findNamed(picker, "regionChoice");
        QObject *centre = QmlHarness::findNamed(picker, "centreChoice");
        QObject *route = QmlHarness::findNamed(picker, "routeChoice");
        // Each list is limited by the choice before it: two regions in all, two data centres
        // within Europe, two routes within Frankfurt.
        QCOMPARE(region->property("count").toInt(), 2);
        QCOMPARE(region->property("displayText").toString(), QStringLiteral("ریجن · Europe"));
        QCOMPARE(centre->property("count").toInt(), 2);
        QCOMPARE(centre->property("displayText").toString(),
                 QStringLiteral("دیتاسنتر · Frankfurt"));
        QCOMPARE(route->property("count").toInt(), 2);
        QCOMPARE(route->property("displayText").toString(), QStringLiteral("مسیر · Istanbul"));
        QCOMPARE(picker->property("columns").toInt(), 3);

        // Emits the signal a user's choice would send. Each index counts within its own list:
        // region 1 is Asia and gives its first route, centre 1 is Amsterdam, and route 0 is
        // Frankfurt's first one. The provider only records the ids, so the starting point stays
        // fra-b for all three.
        QMetaObject::invokeMethod(region, "activated", Q_ARG(int, 1));
        QMetaObject::invokeMethod(centre, "activated", Q_ARG(int, 1));
        QMetaObject::invokeMethod(route, "activated", Q_ARG(int, 0));
        QCOMPARE(model.chosen, (QStringList{"dxb-a", "ams-a", "fra-a"}));

        // Moves the current place to Dubai, the only data centre in Asia, so the centre list
        // shrinks to one entry and all three choices follow the model.
        model.set("gateway", servers[3]);
        model.set("selectedServer", "dxb-a");
        QCOMPARE(region->property("displayText").toString(), QStringLiteral("ریجن · Asia"));
        QCOMPARE(centre->property("count").toInt(), 1);
        QCOMPARE(route->property("displayText").toString(), QStringLiteral("مسیر · Direct"));
        // At 300 wide the three choices no longer fit beside each other and go into one column.
        picker->setProperty("width", 300);
        QCOMPARE(picker->property("columns").toInt(), 1);
    }

    // A route entry may come without "routeName": the picker names it by its id.
    void aRouteWithoutANameIsShownByItsId()
    {
        Fixture fixture;
        fixture.useModelProvider();
        QVariantMap unnamed = routeEntry("fra-b", "fra", "Frankfurt", "Europe", QString());
        // Takes the key out altogether, since an empty string would be a different case from a
        // missing value.
        unnamed.remove("routeName");
        const QVariantList servers{routeEntry("fra-a", "fra", "Frankfurt", "Europe", "Direct"),
                                   unnamed};
        fixture.modelProvider.set("servers", servers);
        fixture.modelProvider.set("gateway", unnamed);
        fixture.modelProvider.set("selectedServer", "fra-b");
        QObject *picker = fixture.create("ProfilePicker { width: 600 }");
        QVERIFY(picker);
        QObject *route = QmlHarness::findNamed(picker, "routeChoice");
        QCOMPARE(route->property("displayText").toString(), QStringLiteral("مسیر · fra-b"));
        // Asks the list for the caption of one option, so the fallback is checked in the open list
        // as well as in the closed field.
        const auto option = [route](int index) {
            QString text;
            QMetaObject::invokeMethod(route, "textAt", Q_RETURN_ARG(QString, text),
                                      Q_ARG(int, index));
            return text;
        };
        QCOMPARE(option(0), QStringLiteral("Direct"));
        QCOMPARE(option(1), QStringLiteral("fra-b"));
        // The list index still leads to the right id when one of the entries has no name.
        QMetaObject::invokeMethod(route, "activated", Q_ARG(int, 0));
        QCOMPARE(fixture.modelProvider.chosen, QStringList{"fra-a"});
        // An undefined name bound to a text would not stop the component, only log a warning, so
        // the log is part of the check.
        QCOMPARE(fixture.log.warnings(), QStringList());
    }

    // The picker is usable in states 0 and 4 only: a failed connection leaves the choice open,
    // while the steps from connecting to disconnecting lock it, as does fetching the list.
    void thePickerIsDisabledWhileFetchingOrConnected_data()
    {
        QTest::addColumn<bool>("fetching");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("idle") << false << 0 << true;
        QTest::newRow("fetching") << true << 0 << false;
        QTest::newRow("connecting") << false << 1 << false;
        QTest::newRow("connected") << false << 2 << false;
        QTest::newRow("disconnecting") << false << 3 << false;
        QTest::newRow("error") << false << 4 << true;
    }

    void thePickerIsDisabledWhileFetchingOrConnected()
    {
        QFETCH(bool, fetching);
        QFETCH(int, state);
        QFETCH(bool, enabled);
        Fixture fixture;
        fixture.useModelProvider();
        fixture.modelProvider.set("fetching", fetching);
        fixture.modelProvider.set("state", state);
        QObject *picker = fixture.create("ProfilePicker {}");
        QCOMPARE(picker->property("enabled").toBool(), enabled);
    }

    void aRegionOnlyPickerOffersTheTest()
    {
        Fixture fixture;
        fixture.useModelProvider();
        const QVariantMap server = routeEntry("fra-a", "fra", "Frankfurt", "Europe", "Direct");
        // "selectedServer" keeps its empty default: the region and its test need the list and the
        // gateway entry, not a selected route.
        fixture.modelProvider.set("servers", QVariantList{server});
        fixture.modelProvider.set("gateway", server);
        QObject *picker =
            fixture.create("ProfilePicker { width: 600; regionOnly: true; offerTest: true }");
        // The two choices are hidden but still exist, so they can be found and asked for their
        // visibility.
        QVERIFY(!QmlHarness::findNamed(picker, "centreChoice")->property("visible").toBool());
        QVERIFY(!QmlHarness::findNamed(picker, "routeChoice")->property("visible").toBool());
        QObject *test = QmlHarness::findNamed(picker, "regionTest");
        QVERIFY(test->property("visible").toBool());
        QVERIFY(test->property("enabled").toBool());
        // The signal is declared in QML and has no C++ member to point to, so it is named by its
        // text signature.
        QSignalSpy requested(picker, SIGNAL(testRequested()));
        QMetaObject::invokeMethod(test, "clicked");
        QCOMPARE(requested.size(), 1);
    }

    // The id decides where the picture comes from. One that starts with "local:" gets the general
    // icon whether or not it is an application, as no artwork belongs to it. For the others the id
    // is the file name, and "application" chooses between the icon folder and the artwork folder.
    void aTileShowsTheArtworkOfItsKind_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QString>("artwork");
        // As decoded: a game's artwork at half its 320 × 180, an icon 96 high.
        QTest::addColumn<QSize>("decoded");
        QTest::newRow("added program")
            << QByteArray(R"({"id": "local:c:/games/x.exe", "name": "X", "application": false})")
            << "../icons/game.svg" << QSize(96, 96);
        QTest::newRow("added application")
            << QByteArray(R"({"id": "local:c:/tools/y.exe", "name": "Y", "application": true})")
            << "../icons/game.svg" << QSize(96, 96);
        QTest::newRow("application")
            << QByteArray(R"({"id": "steam", "name": "Steam", "application": true})")
            << "../icons/catalog/steam.png" << QSize(96, 96);
        QTest::newRow("game") << QByteArray(R"({"id": "cs2", "name": "CS2", "application": false})")
                              << "../art/catalog/cs2.jpg" << QSize(160, 90);
    }

    void aTileShowsTheArtworkOfItsKind()
    {
        QFETCH(QByteArray, entry);
        QFETCH(QString, artwork);
        QFETCH(QSize, decoded);
        Fixture fixture;
        // The entry is written as JSON, which is also a valid QML expression, so it can be put
        // into the component's text as it stands.
        QObject *tile = fixture.create("CatalogTile { width: 150; entry: " + entry +
                                       "; selected: true; favorite: false }");
        QVERIFY(tile);
        QObject *image = QmlHarness::findNamed(tile, "tileArtwork");
        QCOMPARE(image->property("source").toUrl().toString(), artwork);
        QTRY_COMPARE(image->property("status").toInt(), 1); // Image.Ready: the file exists
        // An image's implicit size is the size it was decoded at, so this checks how large a
        // picture is kept in memory and not how large it is drawn. It is known only after loading,
        // hence the wait before it.
        QCOMPARE(QSize(image->property("implicitWidth").toInt(),
                       image->property("implicitHeight").toInt()),
                 decoded);
    }

    // A banner's artwork is decoded at the size it covers (a crop keeps the picture's shape),
    // once: the request made before the banner is laid out asks for nothing.
    void aBannerDecodesItsArtworkAtTheSizeItCovers_data()
    {
        QTest::addColumn<QString>("artwork");
        QTest::addColumn<QSize>("decoded");
        // 728 wide at the picture's own shape gives 728 * 420 / 900 = 339.7 and, in the next row,
        // 728 * 300 / 900 = 242.7, both rounded to whole pixels.
        QTest::newRow("moon, 900 x 420") << "../art/moon.jpg" << QSize(728, 340);
        QTest::newRow("hero, 900 x 300") << "../art/hero.jpg" << QSize(728, 243);
    }

    void aBannerDecodesItsArtworkAtTheSizeItCovers()
    {
        QFETCH(QString, artwork);
        QFETCH(QSize, decoded);
        Fixture fixture;
        // Only the width is given, and the banner's height comes from the component.
        QObject *banner =
            fixture.create("ArtBanner { width: 728; artwork: \"" + artwork.toUtf8() + "\" }");
        QVERIFY(banner);
        QObject *image = QmlHarness::findNamed(banner, "bannerArtwork");
        QTRY_COMPARE(image->property("status").toInt(), 1); // Image.Ready
        QCOMPARE(QSize(image->property("implicitWidth").toInt(),
                       image->property("implicitHeight").toInt()),
                 decoded);
        QCOMPARE(fixture.log.warnings(), QStringList());
    }

    void theTileStarAsksForTheFavourite()
    {
        Fixture fixture;
        QObject *tile = fixture.create(
            R"(CatalogTile { entry: {"id": "cs2", "name": "CS2"}; selected: false; favorite: true })");
        QVERIFY(tile);
        QSignalSpy favourite(tile, SIGNAL(favoriteRequested()));
        QSignalSpy clicked(tile, SIGNAL(clicked()));
        // The star lies inside the tile, which reacts to clicks as well. A click on the star has
        // to ask for the favourite and must not also count as a click on the tile.
        QMetaObject::invokeMethod(QmlHarness::findNamed(tile, "favoriteStar"), "clicked");
        QCOMPARE(favourite.size(), 1);
        QCOMPARE(clicked.size(), 0);
    }

    // "square" stands for a button with only a glyph, which is as wide as it is high. In the last
    // row "label" takes the place of "text" as the visible caption, so the button is not square
    // although it has a glyph.
    void actionsSizeThemselvesByKind_data()
    {
        QTest::addColumn<QByteArray>("qml");
        QTest::addColumn<qreal>("height");
        QTest::addColumn<bool>("square");
        QTest::addColumn<QString>("label");
        QTest::newRow("caption") << QByteArray("Action { text: \"Save\" }") << 39.0 << false
                                 << "Save";
        QTest::newRow("quiet") << QByteArray("Action { text: \"Save\"; quiet: true }") << 37.0
                               << false << "Save";
        QTest::newRow("icon only")
            << QByteArray("Action { glyph: \"bell\" }") << 39.0 << true << "";
        QTest::newRow("own label")
            << QByteArray("Action { text: \"Close\"; label: \"x\"; glyph: \"close\" }") << 39.0
            << false << "x";
    }

    void actionsSizeThemselvesByKind()
    {
        QFETCH(QByteArray, qml);
        QFETCH(qreal, height);
        QFETCH(bool, square);
        QFETCH(QString, label);
        Fixture fixture;
        QObject *action = fixture.create(qml);
        QVERIFY(action);
        QCOMPARE(action->property("implicitHeight").toReal(), height);
        // Compares two booleans, so it fails both for an icon button that is not square and for a
        // captioned one that happens to be.
        QCOMPARE(action->property("implicitWidth").toReal() == height, square);
        QCOMPARE(action->property("iconOnly").toBool(), square);
        QCOMPARE(action->property("label").toString(), label);
    }

    // The control strings have no closing brace: the test adds the name and the position and then
    // closes the control and the window.
    void aTooltipExistsOnlyWhileItsControlIsHovered_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("text");
        // The button shows its "hint", while the catalogue tile in the next row shows the name of
        // its entry.
        QTest::newRow("button") << R"(Action { glyph: "bell"; hint: "Notices")"
                                << "Notices";
        QTest::newRow("catalogue tile")
            << R"(CatalogTile { width: 150; entry: {"id": "cs2", "name": "CS2"}; selected: false; favorite: false)"
            << "CS2";
        QTest::newRow("dashboard's add tile")
            << "DashboardAddTile { width: 150" << QStringLiteral("افزودن برنامه یا بازی");
    }

    void aTooltipExistsOnlyWhileItsControlIsHovered()
    {
        QFETCH(QString, control);
        QFETCH(QString, text);
        Fixture fixture;
        // The control stands away from the window's edges, which leaves room for the tooltip above
        // it and an empty corner to move the pointer to.
        QObject *window =
            fixture.create("Window { width: 300; height: 200; visible: true\n" + control.toUtf8() +
                           "; objectName: \"hovered\"; x: 120; y: 100 } }");
        QVERIFY(window);
        auto *quickWindow = qobject_cast<QQuickWindow *>(window);
        QVERIFY(QTest::qWaitForWindowExposed(quickWindow));
        // Looks for the object itself, not for its visibility: before the first hover no tooltip
        // has been created.
        QVERIFY(!QmlHarness::findNamed(window, "tooltip"));

        auto *button = qobject_cast<QQuickItem *>(QmlHarness::findNamed(window, "hovered"));
        // (10, 10) is a point within the control, converted to the scene coordinates that the
        // window's pointer events use.
        QTest::mouseMove(quickWindow, button->mapToScene(QPointF(10, 10)).toPoint());
        QObject *tip = nullptr;
        // Looks the tooltip up again on each attempt, because it does not exist until the hover
        // has taken effect. The assignment comes first, so the property is read only when
        // something was found.
        QTRY_VERIFY((tip = QmlHarness::findNamed(window, "tooltip")) &&
                    tip->property("opened").toBool());
        QCOMPARE(tip->property("text").toString(), text);
        // Placed over the control it belongs to, centred.
        QCOMPARE(tip->property("x").toReal(),
                 (button->width() - tip->property("implicitWidth").toReal()) / 2);
        // The position is relative to the control, so a negative y puts the tooltip above it.
        QVERIFY(tip->property("y").toReal() < 0);

        // (5, 5) lies outside the control at (120, 100). The tooltip must then disappear as an
        // object and not merely be hidden.
        QTest::mouseMove(quickWindow, QPoint(5, 5));
        QTRY_VERIFY(!QmlHarness::findNamed(window, "tooltip"));
        QCOMPARE(fixture.log.warnings(), QStringList());
    }

    void theWindowBarClosesAndNamesItsButtons()
    {
        Fixture fixture;
        // The test closes its only window, which would otherwise ask the application to quit while
        // later tests still need it.
        QGuiApplication::setQuitOnLastWindowClosed(false);
        QObject *window =
            fixture.create("Window { id: host; width: 930; height: 569; visible: true\n"
                           "WindowBar { objectName: \"bar\"; host: host; width: parent.width } }");
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(qobject_cast<QWindow *>(window)));
        QQuickItem *bar = qobject_cast<QQuickItem *>(QmlHarness::findNamed(window, "bar"));
        QCOMPARE(bar->height(), 36.0);
        QQuickItem *close =
            qobject_cast<QQuickItem *>(QmlHarness::findNamed(window, "window-close"));
        QQuickItem *minimize =
            qobject_cast<QQuickItem *>(QmlHarness::findNamed(window, "window-minimize"));
        QCOMPARE(close->width(), 44.0);
        QVERIFY(minimize->x() < close->x());
        // The right edge of the close button meets the right edge of the 930 wide window, so there
        // is no gap in the corner.
        QCOMPARE(close->mapToScene(QPointF(close->width(), 0)).x(), 930.0);
        QMetaObject::invokeMethod(close, "clicked");
        // Checked without waiting: the handler of the click closes the window before the call
        // returns.
        QVERIFY(!qobject_cast<QWindow *>(window)->isVisible());
        QCOMPARE(fixture.log.warnings(), QStringList());
    }

    void everyResourceOfTheInterfaceLoads()
    {
        QStringList files{"icons/title-brand.png",
                          "icons/login-brand.png",
                          "icons/tovrin-mark.png",
                          "art/catalog/heading.jpg",
                          "art/moon.jpg",
                          "art/gateways.jpg",
                          "art/login-operator.jpg",
                          "art/login-wave.jpg",
                          "art/hero.jpg",
                          "icons/catalog/steam.png",
                          "icons/catalog/discord.png"};
        for (const char *icon :
             {"home",  "game", "server",   "route",   "speed", "report", "settings",
              "user",  "bell", "minimize", "close",   "check", "star",   "search",
              "power", "lock", "eye",      "eye-off", "next",  "headset"})
            files.append(QStringLiteral("icons/%1.svg").arg(QLatin1String(icon)));
        for (const char *game :
             {"cs2", "valorant", "pubg", "dota", "fortnite", "apex", "cod", "r6"})
            files.append(QStringLiteral("art/catalog/%1.jpg").arg(QLatin1String(game)));
        // An image is null both when the resource is missing and when its format cannot be
        // decoded, so this covers the file list and the image plugins together. The message names
        // the file that failed.
        for (const QString &file : files)
            QVERIFY2(!QImage(":/qml/" + file).isNull(), qPrintable(file));

        const QImage title(QStringLiteral(":/qml/icons/title-brand.png"));
        // Compares the shape with 168 : 39 by multiplying crosswise, which stays in whole numbers
        // and allows any size of that shape.
        QCOMPARE(title.width() * 39, title.height() * 168);
        // The window icon is decoded at start-up and kept: no larger than a taskbar shows it.
        QVERIFY(QImage(QStringLiteral(":/qml/icons/tovrin-mark.png")).width() <= 64);
        const QImage brand(QStringLiteral(":/qml/icons/login-brand.png"));
        // Only a lower limit, so that the picture is not enlarged when it is shown at up to 180 ×
        // 178.
        QVERIFY(brand.width() >= 180 && brand.height() >= 178);
    }

    void reducedMotionStopsTheOptionListIndicatorFade_data()
    {
        QTest::addColumn<bool>("reduced");
        QTest::newRow("motion") << false;
        QTest::newRow("reduced") << true;
    }

    void reducedMotionStopsTheOptionListIndicatorFade()
    {
        QFETCH(bool, reduced);
        Fixture fixture;
        fixture.useModelProvider();
        fixture.modelProvider.set("reduced", reduced);
        // A number as the model gives that many options, enough to make the list longer than its
        // popup.
        QObject *field = fixture.create("SelectField { model: 40 }");
        QVERIFY(field);
        QObject *list = qvariant_cast<QObject *>(
            qvariant_cast<QObject *>(field->property("popup"))->property("contentItem"));
        QObject *indicator = nullptr;
        // The indicator has no object name, so it is found by its class among everything inside
        // the popup's list.
        for (QObject *child : list->findChildren<QObject *>())
            if (child->inherits("QQuickScrollIndicator"))
                indicator = child;
        QVERIFY(indicator);
        QObject *bar = qvariant_cast<QObject *>(indicator->property("contentItem"));

        indicator->setProperty("active", true);
        // Read straight after the change: with reduced motion the bar has its final opacity at
        // once, otherwise the fade is still on its way and the values differ. The next line shows
        // that both rows arrive at 0.75.
        QCOMPARE(bar->property("opacity").toReal() == 0.75, reduced);
        QTRY_COMPARE(bar->property("opacity").toReal(), 0.75);
        indicator->setProperty("active", false);
        // The same pair of checks for the way back, so neither fading in nor fading out is
        // animated in the reduced case.
        QCOMPARE(bar->property("opacity").toReal() == 0.0, reduced);
        QTRY_COMPARE(bar->property("opacity").toReal(), 0.0);
        QCOMPARE(fixture.log.warnings(), QStringList());
    }

    void theSignInFormScrollBarShowsOnlyWhileTheFormOverflows()
    {
        Fixture fixture;
        // create() imports only the components, so the folder with the pages is imported here.
        QObject *page = fixture.create("import \"qrc:/qml/pages\"\n"
                                       "SignIn { width: 500; height: 300 }");
        QVERIFY(page);
        QObject *bar = QmlHarness::findNamed(page, "formScrollBar");
        QVERIFY(bar);
        QObject *thumb = qvariant_cast<QObject *>(bar->property("contentItem"));
        // A height of 300 is too small for the form, so the bar's thumb must be visible from the
        // start.
        QVERIFY(thumb->property("opacity").toReal() > 0);

        // Makes the page tall enough for the whole form, which leaves nothing to scroll.
        page->setProperty("height", 1400);
        QCOMPARE(thumb->property("opacity").toReal(), 0.0); // at once, without a fade
        QCOMPARE(fixture.log.warnings(), QStringList());
    }

    // "filled" lists the buttons drawn with emphasis: the confirming one is, while closing and
    // cancelling are not.
    void dialogButtonsAreCaptionedInPersian_data()
    {
        QTest::addColumn<QByteArray>("buttons");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("filled");
        QTest::newRow("close only")
            << QByteArray("Dialog.Close") << QStringList{"بستن"} << QStringList{};
        QTest::newRow("ok and cancel") << QByteArray("Dialog.Ok | Dialog.Cancel")
                                       << QStringList{"انصراف", "تأیید"} << QStringList{"تأیید"};
    }

    void dialogButtonsAreCaptionedInPersian()
    {
        QFETCH(QByteArray, buttons);
        QFETCH(QStringList, labels);
        QFETCH(QStringList, filled);
        Fixture fixture;
        QObject *dialog =
            fixture.create("AppDialog { title: \"t\"; standardButtons: " + buttons + " }");
        QVERIFY(dialog);
        // The standard buttons are created by the dialog's footer and have no object names, so
        // they are collected from its descendants by their captions.
        QObject *box = qvariant_cast<QObject *>(dialog->property("footer"));
        QStringList shown;
        QStringList shownFilled;
        for (QQuickItem *button : qobject_cast<QQuickItem *>(box)->findChildren<QQuickItem *>()) {
            if (!button->metaObject()->indexOfProperty("label") ||
                button->property("label").isNull())
                continue;
            shown.append(button->property("label").toString());
            if (button->property("filled").toBool())
                shownFilled.append(button->property("label").toString());
        }
        // The order of standard buttons depends on the platform's dialog layout, so both lists are
        // sorted and only the set of captions counts. No row expects more than one filled button,
        // so that list needs no sorting.
        shown.sort();
        QStringList expected = labels;
        expected.sort();
        QCOMPARE(shown, expected);
        QCOMPARE(shownFilled, filled);
    }
};

// The components need fonts, windows and a pointer, so the tests run under a GUI application.
QTEST_MAIN(ComponentsTest)
#include "ComponentsTest.moc"
