/*
 * Drives ClientProvider without a network: the tests play the account client and hand in server
 * lists themselves. A sign-in or refresh emits requestServers with a request number, and
 * receiveServers takes an answer only under the number still awaited. An accepted list is
 * flattened into one entry per route, filtered by the selected games, and gives the selected
 * route. That route comes from the account's stored choice if it is offered, or else from the
 * first offered entry. Choices and selected games live in QSettings, so they outlast a provider
 * and are cleared before each test.
 */
#include "provider/ClientProvider.h"
#include "support/Fixtures.h"
#include "support/TestEnvironment.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString directRoute = QStringLiteral("مستقیم");
const QString otherRegion = QStringLiteral("سایر");

// Text that does not parse gives an empty list, so a typing error in a test's JSON looks like a
// service without servers.
QVariantList serverList(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).toVariant().toList();
}

QVariantMap model(const ClientProvider &provider)
{
    return provider.model();
}

using Fixtures::offeredIds;
using Fixtures::signIn;

// Returns an empty string when nothing is selected, and also when the model lacks the key.
QString selectedServer(const ClientProvider &provider)
{
    return provider.model().value(QStringLiteral("selectedServer")).toString();
}

// Builds the settings key of an account's stored route: the prefix and 64 hex digits of the
// SHA-256 of the user name in UTF-8. A slash in a name therefore cannot open a settings group. The
// tests use it to plant a stored choice or to read one back, so it has to match the provider's own
// key exactly.
QString accountKey(const QString &username)
{
    return QStringLiteral("gameServer/") +
           QString::fromLatin1(
               QCryptographicHash::hash(username.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Three nodes: "de" with two routes, "nl" reached directly, "tr" that cannot carry pubg.
const QByteArray threeNodes = R"([
    {"id": "de", "name": "Frankfurt", "region": "Europe",
     "routes": [{"id": "de-a", "name": "A"}, {"id": "de-b", "name": "B"}]},
    {"id": "nl", "name": "Amsterdam", "region": "Europe"},
    {"id": "tr", "name": "Istanbul", "region": "Asia", "excluded_games": ["pubg", "custom"],
     "routes": [{"id": "tr-a", "name": "A"}]}
])";

} // namespace

class ServerCatalogueTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void flattensServersIntoRouteEntries_data();
    void flattensServersIntoRouteEntries();
    void offersRoutesThatCarryEverySelectedGame_data();
    void offersRoutesThatCarryEverySelectedGame();
    void routeIdThatIsNotAStringIsNeverSelected();
    void storedRouteIsRestoredOnlyWhileOffered();
    void accountsKeepTheirOwnRoutesAcrossRestart();
    void selectServerIgnoresUnknownIdsAndOutstandingRequests();
    void twoQuickRefreshesSendOneRequest();
    void answersToOldRequestsAreDropped();
    void signOutWhileFetchingDropsTheLateAnswer();
    void errorAnswerKeepsTheList();
    void togglingAGameFiltersTheRoutesAgain();

private:
    QTemporaryDir home;
};

void ServerCatalogueTest::initTestCase()
{
    // The game search at construction must find nothing of this machine's own.
    QVERIFY(home.isValid());
    qputenv("HOME", QFile::encodeName(home.path()));
    qunsetenv("ProgramData");
    qunsetenv("LOCALAPPDATA");
    TestEnvironment::isolateSettings();
}

void ServerCatalogueTest::init()
{
    // Qt Test calls this before each data row as well, so a route or game selection stored by one
    // row cannot reach the next.
    TestEnvironment::clearSettings();
}

void ServerCatalogueTest::flattensServersIntoRouteEntries_data()
{
    // The first column is the list as the service sends it, the second the entries the model must
    // publish, in order.
    QTest::addColumn<QByteArray>("servers");
    QTest::addColumn<QByteArray>("entries");

    // Without a "routes" key the node is its own route: "nl" fills both id and node. Keys the
    // flattening does not need, such as load, pass through unchanged.
    QTest::newRow("no routes: one direct route") << QByteArray(R"([
        {"id": "nl", "name": "Amsterdam", "region": "Europe", "excluded_games": ["pubg"], "load": 3}
    ])") << QByteArray(R"([
        {"id": "nl", "node": "nl", "name": "Amsterdam", "routeName": "مستقیم",
         "region": "Europe", "excluded_games": ["pubg"], "load": 3}
    ])");
    // The service's order counts, so de-b stays before de-a. The route's name goes to routeName
    // because name keeps the node's own, and the "routes" key itself is not copied.
    QTest::newRow("routes in order, record keys copied") << QByteArray(R"([
        {"id": "de", "name": "Frankfurt", "region": "Europe", "ip": "x",
         "routes": [{"id": "de-b", "name": "B"}, {"id": "de-a", "name": "A"}]}
    ])") << QByteArray(R"([
        {"id": "de-b", "node": "de", "name": "Frankfurt", "routeName": "B", "region": "Europe", "ip": "x"},
        {"id": "de-a", "node": "de", "name": "Frankfurt", "routeName": "A", "region": "Europe", "ip": "x"}
    ])");
    // An empty list is not the same as a missing one: a missing key gives a direct route, an empty
    // list gives no entry at all.
    QTest::newRow("empty routes: no entry") << QByteArray(R"([
        {"id": "de", "name": "Frankfurt", "routes": []}
    ])") << QByteArray("[]");
    // A value of the wrong type is treated like the empty list, not like a missing key.
    QTest::newRow("routes not a list: no entry") << QByteArray(R"([
        {"id": "de", "name": "Frankfurt", "routes": {"id": "x"}}
    ])") << QByteArray("[]");
    // An empty region counts as missing, and both get the same fallback name.
    QTest::newRow("missing or empty region") << QByteArray(R"([
        {"id": "a", "name": "A"}, {"id": "b", "name": "B", "region": ""}
    ])") << QByteArray(R"([
        {"id": "a", "node": "a", "name": "A", "routeName": "مستقیم", "region": "سایر"},
        {"id": "b", "node": "b", "name": "B", "routeName": "مستقیم", "region": "سایر"}
    ])");
    // Five of the six records are dropped: id missing, id empty, name missing, name empty, and a
    // plain string. One bad record does not spoil the rest of the list.
    QTest::newRow("records without id or name skipped") << QByteArray(R"([
        {"name": "no id"}, {"id": "", "name": "empty id"}, {"id": "x"}, {"id": "y", "name": ""},
        "not a record", {"id": "ok", "name": "OK", "region": "Asia"}
    ])") << QByteArray(R"([
        {"id": "ok", "node": "ok", "name": "OK", "routeName": "مستقیم", "region": "Asia"}
    ])");
    // The check for id and name applies to nodes only. A route without them still gives an entry,
    // with null in both places.
    QTest::newRow("route without id or name") << QByteArray(R"([
        {"id": "de", "name": "Frankfurt", "region": "Europe", "routes": [{}]}
    ])") << QByteArray(R"([
        {"id": null, "node": "de", "name": "Frankfurt", "routeName": null, "region": "Europe"}
    ])");
}

void ServerCatalogueTest::flattensServersIntoRouteEntries()
{
    QFETCH(QByteArray, servers);
    QFETCH(QByteArray, entries);
    ClientProvider provider;
    // signIn returns the number of the request that the sign-in started. Under another number the
    // answer would be dropped and the list would stay empty.
    provider.receiveServers(signIn(provider, QStringLiteral("player")), serverList(servers),
                            QString());

    // Compared as JSON documents, so the order of keys within an entry does not matter while the
    // order of entries does.
    const QVariant published = model(provider).value(QStringLiteral("servers"));
    QCOMPARE(QJsonDocument::fromVariant(published), QJsonDocument::fromJson(entries));
}

void ServerCatalogueTest::offersRoutesThatCarryEverySelectedGame_data()
{
    QTest::addColumn<QStringList>("selectedGames");
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<QString>("selected");

    // The routes of threeNodes in list order. Since de-a comes first, it is the default in every
    // row.
    const QStringList all{"de-a", "de-b", "nl", "tr-a"};
    QTest::newRow("cs2") << QStringList{"cs2"} << all << "de-a";
    // With no game selected there is nothing a node could exclude, so every route is offered.
    QTest::newRow("nothing selected") << QStringList{} << all << "de-a";
    // One excluded game is enough: tr carries cs2 but not pubg, so tr-a is left out.
    QTest::newRow("pubg excluded")
        << QStringList{"cs2", "pubg"} << QStringList{"de-a", "de-b", "nl"} << "de-a";
    // An added program has an id of its own that no server lists. It is checked as "custom", which
    // tr excludes.
    QTest::newRow("added program stands as custom")
        << QStringList{"local:/games/mine.exe"} << QStringList{"de-a", "de-b", "nl"} << "de-a";
    // Game ids are compared exactly, so "PUBG" does not match the excluded "pubg" and tr-a stays.
    QTest::newRow("case counts") << QStringList{"PUBG", "Custom"} << all << "de-a";
}

void ServerCatalogueTest::offersRoutesThatCarryEverySelectedGame()
{
    QFETCH(QStringList, selectedGames);
    QFETCH(QStringList, offered);
    QFETCH(QString, selected);
    // Stored before the provider is built, so that it starts with this selection.
    QSettings().setValue(QStringLiteral("selectedGames"), selectedGames);
    ClientProvider provider;
    provider.receiveServers(signIn(provider, QStringLiteral("player")), serverList(threeNodes),
                            QString());

    QCOMPARE(offeredIds(provider), offered);
    QCOMPARE(selectedServer(provider), selected);
    QCOMPARE(model(provider).value(QStringLiteral("available")).toBool(), true);
}

void ServerCatalogueTest::routeIdThatIsNotAStringIsNeverSelected()
{
    // The stored text "7" and the route's number 7 would be equal if the id were converted to a
    // string. This choice must not be restored that way.
    QSettings().setValue(accountKey(QStringLiteral("player")), QStringLiteral("7"));
    ClientProvider provider;
    provider.receiveServers(signIn(provider, QStringLiteral("player")), serverList(R"([
        {"id": "de", "name": "Frankfurt", "routes": [{"id": 7, "name": "A"}, {"id": "de-b", "name": "B"}]}
    ])"),
                            QString());
    // The entry with the numeric id is still published, it just cannot be selected. As it stands
    // first, the default is empty too and does not move on to de-b.
    QCOMPARE(model(provider).value(QStringLiteral("servers")).toList().size(), 2);
    QCOMPARE(selectedServer(provider), QString());

    // The same conversion must not happen in selectServer either: no signal, no selection and no
    // gateway.
    QSignalSpy changed(&provider, &Provider::changed);
    provider.selectServer(QStringLiteral("7"));
    QCOMPARE(changed.size(), 0);
    QCOMPARE(selectedServer(provider), QString());
    QVERIFY(model(provider).value(QStringLiteral("gateway")).toMap().isEmpty());

    provider.selectServer(QStringLiteral("de-b"));
    QCOMPARE(selectedServer(provider), QStringLiteral("de-b"));
    QCOMPARE(model(provider).value(QStringLiteral("gateway")).toMap().value("routeName"), "B");
}

void ServerCatalogueTest::storedRouteIsRestoredOnlyWhileOffered()
{
    const QString key = accountKey(QStringLiteral("player"));
    // The default would be de-a, so seeing "nl" below proves that the stored choice was used.
    QSettings().setValue(key, QStringLiteral("nl"));
    ClientProvider provider;
    provider.receiveServers(signIn(provider, QStringLiteral("player")), serverList(threeNodes),
                            QString());
    QCOMPARE(selectedServer(provider), QStringLiteral("nl"));

    // "nl" is gone: the first offered route is shown, the stored choice stays.
    QSignalSpy requests(&provider, &ClientProvider::requestServers);
    // The refresh emits its request at once, and the first argument of that signal is the number
    // the answer has to carry.
    provider.refreshServers();
    provider.receiveServers(requests.constFirst().constFirst().toULongLong(), serverList(R"([
        {"id": "tr", "name": "Istanbul", "routes": [{"id": "tr-a", "name": "A"}, {"id": "tr-b", "name": "B"}]}
    ])"),
                            QString());
    QCOMPARE(selectedServer(provider), QStringLiteral("tr-a"));
    // Falling back to tr-a is for display only. Writing it to the settings would lose the user's
    // choice for the day "nl" is offered again.
    QCOMPARE(QSettings().value(key).toString(), QStringLiteral("nl"));

    // A choice made by the user, unlike the fallback, does replace the stored one.
    provider.selectServer(QStringLiteral("tr-b"));
    QCOMPARE(QSettings().value(key).toString(), QStringLiteral("tr-b"));
}

void ServerCatalogueTest::accountsKeepTheirOwnRoutesAcrossRestart()
{
    {
        // The scope ends the first provider's life, so the second one below can know the routes
        // only from the settings.
        ClientProvider provider;
        provider.receiveServers(signIn(provider, QStringLiteral("alice")), serverList(threeNodes),
                                QString());
        provider.selectServer(QStringLiteral("de-b"));
        // Bob signs in without a sign-out in between. He has no stored route and must get the
        // default de-a, not alice's de-b.
        provider.receiveServers(signIn(provider, QStringLiteral("bob")), serverList(threeNodes),
                                QString());
        QCOMPARE(selectedServer(provider), QStringLiteral("de-a"));
        provider.selectServer(QStringLiteral("tr-a"));
        provider.setAccount(false, QString());
    }
    QCOMPARE(QSettings().value(accountKey(QStringLiteral("alice"))).toString(), "de-b");
    QCOMPARE(QSettings().value(accountKey(QStringLiteral("bob"))).toString(), "tr-a");

    // The accounts return in the other order, so a single "last route" shared by both would fail
    // here.
    ClientProvider restarted;
    restarted.receiveServers(signIn(restarted, QStringLiteral("bob")), serverList(threeNodes),
                             QString());
    QCOMPARE(selectedServer(restarted), QStringLiteral("tr-a"));
    restarted.receiveServers(signIn(restarted, QStringLiteral("alice")), serverList(threeNodes),
                             QString());
    QCOMPARE(selectedServer(restarted), QStringLiteral("de-b"));
}

void ServerCatalogueTest::selectServerIgnoresUnknownIdsAndOutstandingRequests()
{
    ClientProvider provider;
    QSignalSpy changed(&provider, &Provider::changed);
    // There is no list yet, so even an id that will be valid later is ignored without a signal.
    provider.selectServer(QStringLiteral("nl"));
    QCOMPARE(changed.size(), 0);

    provider.receiveServers(signIn(provider, QStringLiteral("player")), serverList(threeNodes),
                            QString());
    // Signing in and receiving the list emit changed as well, and those signals must not be
    // counted below.
    changed.clear();
    provider.selectServer(QStringLiteral("missing"));
    QCOMPARE(changed.size(), 0);
    QCOMPARE(selectedServer(provider), QStringLiteral("de-a"));

    provider.refreshServers();
    // "nl" is offered, but the list is being fetched again, so the choice is refused until the
    // answer is in.
    provider.selectServer(QStringLiteral("nl"));
    QCOMPARE(selectedServer(provider), QStringLiteral("de-a"));
    // Neither the refused choice nor the default de-a is written; only an accepted selectServer
    // call stores a route.
    QVERIFY(!QSettings().contains(accountKey(QStringLiteral("player"))));
}

void ServerCatalogueTest::twoQuickRefreshesSendOneRequest()
{
    ClientProvider provider;
    // The spy is set up before the sign-in because signing in sends the first request by itself.
    QSignalSpy requests(&provider, &ClientProvider::requestServers);
    provider.refreshServers();
    QCOMPARE(requests.size(), 0); // nobody signed in

    const quint64 first = signIn(provider, QStringLiteral("player"));
    QVERIFY(model(provider).value(QStringLiteral("fetching")).toBool());
    provider.refreshServers();
    provider.refreshServers();
    // This one request is the sign-in's own. Both refreshes found it open and added none.
    QCOMPARE(requests.size(), 1);

    provider.receiveServers(first, serverList(threeNodes), QString());
    QVERIFY(!model(provider).value(QStringLiteral("fetching")).toBool());
    provider.refreshServers();
    provider.refreshServers();
    // Once answered, the first refresh sends a request and the second joins it: 1 + 1 = 2. Numbers
    // rise by one per request sent, so the joined calls use none up.
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests.last().constFirst().toULongLong(), first + 1);
}

void ServerCatalogueTest::answersToOldRequestsAreDropped()
{
    ClientProvider provider;
    const quint64 forAlice = signIn(provider, QStringLiteral("alice"));
    // The second sign-in starts a request of its own, which makes alice's number out of date while
    // her answer may still be on its way.
    const quint64 forBob = signIn(provider, QStringLiteral("bob"));
    QVERIFY(forBob != forAlice);

    QSignalSpy changed(&provider, &Provider::changed);
    provider.receiveServers(forAlice, serverList(threeNodes), QString());
    // The dropped answer leaves no trace: no signal, no routes, and bob's request is still
    // awaited. Otherwise bob would see a list fetched for alice.
    QCOMPARE(changed.size(), 0);
    QVERIFY(model(provider).value(QStringLiteral("fetching")).toBool());
    QVERIFY(offeredIds(provider).isEmpty());

    provider.receiveServers(forBob, serverList(threeNodes), QString());
    QVERIFY(!changed.isEmpty());
    // Four routes from three nodes: de-a, de-b, nl and tr-a.
    QCOMPARE(offeredIds(provider).size(), 4);
}

void ServerCatalogueTest::signOutWhileFetchingDropsTheLateAnswer()
{
    ClientProvider provider;
    const quint64 request = signIn(provider, QStringLiteral("player"));
    provider.setAccount(false, QString());
    QVERIFY(!model(provider).value(QStringLiteral("fetching")).toBool());
    QVERIFY(!model(provider).value(QStringLiteral("signedIn")).toBool());

    QSignalSpy changed(&provider, &Provider::changed);
    provider.receiveServers(request, serverList(threeNodes), QString());
    // The next number is tried too, in case the sign-out moves the counter on. With no request
    // open, neither number may be accepted.
    provider.receiveServers(request + 1, serverList(threeNodes), QString());
    QCOMPARE(changed.size(), 0);
    QVERIFY(offeredIds(provider).isEmpty());
    QCOMPARE(model(provider).value(QStringLiteral("available")).toBool(), false);
}

void ServerCatalogueTest::errorAnswerKeepsTheList()
{
    ClientProvider provider;
    provider.receiveServers(signIn(provider, QStringLiteral("player")), serverList(threeNodes),
                            QString());
    // Not the default, so the check below can tell a kept choice from a fallback to de-a.
    provider.selectServer(QStringLiteral("nl"));

    QSignalSpy requests(&provider, &ClientProvider::requestServers);
    provider.refreshServers();
    const QString failure = QStringLiteral("server list unavailable");
    // The failure comes with an empty list. Taking it over would leave the user with no routes
    // because of one failed request.
    provider.receiveServers(requests.constFirst().constFirst().toULongLong(), {}, failure);

    const QVariantMap shown = model(provider);
    QCOMPARE(shown.value(QStringLiteral("catalogError")).toString(), failure);
    QCOMPARE(shown.value(QStringLiteral("fetching")).toBool(), false);
    QCOMPARE(offeredIds(provider).size(), 4);
    QCOMPARE(selectedServer(provider), QStringLiteral("nl"));

    provider.refreshServers();
    // The old error goes as soon as a new request starts, before there is any answer.
    QCOMPARE(model(provider).value(QStringLiteral("catalogError")).toString(), QString());
}

void ServerCatalogueTest::togglingAGameFiltersTheRoutesAgain()
{
    QSettings().setValue(accountKey(QStringLiteral("player")), QStringLiteral("tr-a"));
    ClientProvider provider;
    provider.receiveServers(signIn(provider, QStringLiteral("player")), serverList(threeNodes),
                            QString());
    QCOMPARE(selectedServer(provider), QStringLiteral("tr-a"));

    // Selecting pubg rules out tr, so the selection falls back to de-a while the stored tr-a stays
    // untouched.
    provider.toggleGame(QStringLiteral("pubg"));
    QCOMPARE(offeredIds(provider), (QStringList{"de-a", "de-b", "nl"}));
    QCOMPARE(selectedServer(provider), QStringLiteral("de-a"));

    provider.toggleGame(QStringLiteral("pubg"));
    // With pubg off again, tr-a is offered and returns from the stored choice without a call to
    // selectServer.
    QCOMPARE(selectedServer(provider), QStringLiteral("tr-a"));

    // Routes that carry none of the selection leave nothing to select.
    QSettings().setValue(QStringLiteral("selectedGames"), QStringList{"pubg"});
    ClientProvider restricted;
    restricted.receiveServers(signIn(restricted, QStringLiteral("player")), serverList(R"([
        {"id": "tr", "name": "Istanbul", "excluded_games": ["pubg"]}
    ])"),
                              QString());
    // The list holds a node here, but none that can be used. Available therefore follows the
    // offered routes, not the received ones.
    QCOMPARE(model(restricted).value(QStringLiteral("available")).toBool(), false);
    QCOMPARE(selectedServer(restricted), QString());
}

QTEST_GUILESS_MAIN(ServerCatalogueTest)
#include "ServerCatalogueTest.moc"
