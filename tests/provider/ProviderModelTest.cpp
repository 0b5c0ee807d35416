/*
 * Checks what a provider publishes and decides before any engine or server takes part. Tests of
 * the published model, the stored preferences and the time limits use a real ClientProvider, and
 * the gateway tests call its static gatewayOf with plain values. The connectSession tests use a
 * small subclass instead, whose model is set by hand, to see whether the shared base code lets a
 * connection begin. Preferences pass through QSettings, so those tests write the store first and
 * only then build the provider that has to read it.
 */
#include "provider/ClientProvider.h"
#include "support/TestEnvironment.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTest>

namespace {

// A provider whose model is given by the test and which records beginConnection.
class RecordingProvider : public Provider
{
public:
    // Whatever a test puts here is what connectSession finds when it asks for the model.
    QVariantMap map;
    // The games and the server of each connection that was let through, in call order. An empty
    // list means that connectSession stopped before handing over.
    QList<QPair<QStringList, QString>> connections;

    QVariantMap model() const override { return map; }
    void cancelConnection() override {}
    void disconnectSession() override {}
    void checkRoute() override {}

protected:
    // connectSession hands over to the subclass here. Recording the arguments and starting nothing
    // keeps the test to the decision made in the base class.
    void beginConnection(const QStringList &games, const QString &server) override
    {
        connections.append({games, server});
    }
};

// The id is a QVariant and not a QString so that a route with a numeric id can be built too.
QVariantMap route(const QVariant &id, const QString &name)
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("name"), name}};
}

} // namespace

class ProviderModelTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestEnvironment::isolateSettings(); }
    // Runs before each test and each data row, so no row sees the preferences of the one before.
    // Within a row the store is kept, which the restart check in savePreferencesClampsAndPersists
    // depends on.
    void init() { TestEnvironment::clearSettings(); }

    void freshProviderHasEveryKeyWithItsType();
    void gateway_data();
    void gateway();
    void gatewayTakesTheLastMatchingStringId();
    void connectSessionWithoutAppRoutingOnlyNotifies();
    void connectSessionHandsOverSelectionAndRoute();
    void savePreferencesClampsAndPersists_data();
    void savePreferencesClampsAndPersists();
    void storedPreferencesAreReadAsTheirType_data();
    void storedPreferencesAreReadAsTheirType();
    void cancelTestDoesNothing();
    void shippedTimeLimits();
};

void ProviderModelTest::freshProviderHasEveryKeyWithItsType()
{
    const ClientProvider provider;
    const QVariantMap model = provider.model();
    // The types are part of the contract, not just the names: a number published as text, or an
    // empty value without a type, fails the loop below.
    const QList<QPair<QString, int>> expected = {
        {"games", QMetaType::QVariantList},
        {"servers", QMetaType::QVariantList},
        {"selected", QMetaType::QStringList},
        {"favorites", QMetaType::QStringList},
        {"selectedServer", QMetaType::QString},
        {"activeServer", QMetaType::QString},
        {"activeGames", QMetaType::QStringList},
        {"state", QMetaType::Int},
        {"error", QMetaType::QString},
        {"available", QMetaType::Bool},
        {"demo", QMetaType::Bool},
        {"capabilities", QMetaType::QVariantMap},
        {"gateway", QMetaType::QVariantMap},
        {"sessions", QMetaType::QVariantList},
        {"tests", QMetaType::QVariantList},
        {"samples", QMetaType::QVariantList},
        {"regionPings", QMetaType::QVariantMap},
        {"probeRoute", QMetaType::QString},
        {"recommendedRoute", QMetaType::QString},
        {"testing", QMetaType::Bool},
        {"progress", QMetaType::Int},
        {"signedIn", QMetaType::Bool},
        {"fetching", QMetaType::Bool},
        {"catalogError", QMetaType::QString},
        {"reduced", QMetaType::Bool},
        {"scale", QMetaType::Int},
        {"renewalRetrying", QMetaType::Bool},
    };
    // Together with the loop this makes the two key sets equal. A key added to the model has to be
    // added to the table as well.
    QCOMPARE(model.size(), expected.size());
    for (const auto &[key, type] : expected) {
        // Asked first because value() gives an invalid QVariant for an absent key, which would
        // look like a wrong type. The message names the key.
        QVERIFY2(model.contains(key), qPrintable(key));
        QCOMPARE(model.value(key).typeId(), type);
    }

    QCOMPARE(model["state"].toInt(), int(Provider::Disconnected));
    QVERIFY(model["servers"].toList().isEmpty());
    QCOMPARE(model["available"].toBool(), false);
    QVERIFY(model["gateway"].toMap().isEmpty());
    QCOMPARE(model["demo"].toBool(), false);
    QCOMPARE(model["testing"].toBool(), false);
    QCOMPARE(model["progress"].toInt(), 0);
    const QVariantMap capabilities = model["capabilities"].toMap();
    // Exactly two capabilities are published, so a new one has to be entered here too.
    QCOMPARE(capabilities.size(), 2);
    QCOMPARE(capabilities["appRouting"].typeId(), QMetaType::Bool);
    QCOMPARE(capabilities["appRouting"].toBool(), true);
    QCOMPARE(capabilities["multiPath"].toBool(), false);
    QCOMPARE(model["reduced"].toBool(), false);
    // With an empty store the scale is 100, the same default that an unreadable stored value
    // gives.
    QCOMPARE(model["scale"].toInt(), 100);
    QCOMPARE(model["renewalRetrying"].toBool(), false);
}

// The rows fix when a live figure is shown. Both figures need the Connected state; the time must
// be above 0; the loss must lie between 0 and 100, and the active route must be the selected one.
void ProviderModelTest::gateway_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("rtt");
    QTest::addColumn<double>("loss");
    QTest::addColumn<QString>("active");
    QTest::addColumn<QVariant>("expectedRtt");
    QTest::addColumn<QVariant>("expectedLoss");

    const QString same = QStringLiteral("r1");
    // An invalid QVariant is what QVariantMap::value returns for an absent key, so it stands for a
    // figure that is left out.
    const QVariant none;
    QTest::newRow("connected, figures")
        << int(Provider::Connected) << 42 << 5.0 << same << QVariant(42) << QVariant(5.0);
    // Zero means different things for the two figures: a time of 0 is no measurement and is left
    // out, while a loss of 0.0 is a real result and is shown.
    QTest::newRow("connected, rtt 0")
        << int(Provider::Connected) << 0 << 0.0 << same << none << QVariant(0.0);
    // A loss of 100 is the highest value still accepted; the row with 100.5 lies just above it.
    QTest::newRow("connected, rtt -1")
        << int(Provider::Connected) << -1 << 100.0 << same << none << QVariant(100.0);
    QTest::newRow("connected, loss -1")
        << int(Provider::Connected) << 7 << -1.0 << same << QVariant(7) << none;
    QTest::newRow("connected, loss 100.5")
        << int(Provider::Connected) << 7 << 100.5 << same << QVariant(7) << none;
    // The loss belongs to the active route, so it is left out when r2 is active and r1 is
    // selected. The time has no such condition and is still shown as 7.
    QTest::newRow("connected, other active route")
        << int(Provider::Connected) << 7 << 3.0 << QStringLiteral("r2") << QVariant(7) << none;
    QTest::newRow("connecting") << int(Provider::Connecting) << 42 << 5.0 << same << none << none;
    // The figures passed in are good ones, so only the state can keep them out: old values must
    // not outlive the connection.
    QTest::newRow("disconnected, old figures")
        << int(Provider::Disconnected) << 42 << 5.0 << same << none << none;
    QTest::newRow("error") << int(Provider::Error) << 42 << 5.0 << same << none << none;
}

void ProviderModelTest::gateway()
{
    QFETCH(int, state);
    QFETCH(int, rtt);
    QFETCH(double, loss);
    QFETCH(QString, active);
    QFETCH(QVariant, expectedRtt);
    QFETCH(QVariant, expectedLoss);

    // Two entries with different names, so the name shows that the entry was found by its id.
    const QVariantList servers = {route("r1", "first"), route("r2", "second")};
    const QVariantMap gateway =
        ClientProvider::gatewayOf(servers, QStringLiteral("r1"), state, rtt, loss, active);

    QCOMPARE(gateway.value("name").toString(), QStringLiteral("first"));
    QCOMPARE(gateway.value("rtt"), expectedRtt);
    // The type is checked apart from the value because QVariant compares numbers across types: 42
    // and 42.0 would count as equal. Without an expected figure there is no type to check.
    if (expectedRtt.isValid())
        QCOMPARE(gateway.value("rtt").typeId(), QMetaType::Int);
    QCOMPARE(gateway.value("lossPercent"), expectedLoss);
    if (expectedLoss.isValid())
        QCOMPARE(gateway.value("lossPercent").typeId(), QMetaType::Double);
}

void ProviderModelTest::gatewayTakesTheLastMatchingStringId()
{
    // Two entries share the id r1, with a numeric id between them. The later r1 has to win, so the
    // name is "second".
    const QVariantList servers = {route("r1", "first"), route(1, "number"), route("r1", "second")};
    // The selected id is passed as the active one too, so the route condition on the loss is met
    // and only the lookup and the state vary.
    const auto gatewayFor = [&servers](const QString &selected, int state) {
        return ClientProvider::gatewayOf(servers, selected, state, 30, 1.0, selected);
    };

    QCOMPARE(gatewayFor("r1", Provider::Disconnected).value("name").toString(), "second");
    // An id that is not a string never matches, even when its text is the same.
    QVERIFY(gatewayFor("1", Provider::Disconnected).isEmpty());
    // No matching entry: empty, plus the live figures while connected.
    const QVariantMap unmatched = gatewayFor("missing", Provider::Connected);
    // QMap returns its keys sorted, hence this order. The list also shows that no name or id is
    // made up for an unknown route.
    QCOMPARE(unmatched.keys(), QStringList({"lossPercent", "rtt"}));
}

void ProviderModelTest::connectSessionWithoutAppRoutingOnlyNotifies()
{
    RecordingProvider provider;
    // The game and the server are both filled in, so the capability is the one thing that can stop
    // the connection.
    provider.map = {{"capabilities", QVariantMap{{"appRouting", false}}},
                    {"selected", QStringList{"cs2"}},
                    {"selectedServer", "r1"}};
    QSignalSpy notices(&provider, &Provider::notice);
    QSignalSpy changes(&provider, &Provider::changed);

    provider.connectSession();
    // A model without any capabilities is refused like one that says false; app routing has to be
    // stated as true.
    provider.map.remove("capabilities");
    provider.connectSession();

    QCOMPARE(notices.size(), 2);
    QCOMPARE(
        notices.first().first().toString(),
        QStringLiteral(
            "مسیریابی برنامه‌محور روی این نود در دسترس نیست."));
    QVERIFY(provider.connections.isEmpty());
    // A refusal is told by a notice alone. No state changes, so nothing is published.
    QCOMPARE(changes.size(), 0);
}

void ProviderModelTest::connectSessionHandsOverSelectionAndRoute()
{
    RecordingProvider provider;
    // The model has no server list, and r7 still arrives: the selected id is passed on as it
    // stands, without a lookup. The games keep their order and their text, "local:1" included.
    provider.map = {{"capabilities", QVariantMap{{"appRouting", true}}},
                    {"selected", QStringList{"cs2", "local:1"}},
                    {"selectedServer", "r7"}};
    QSignalSpy notices(&provider, &Provider::notice);

    provider.connectSession();

    QCOMPARE(notices.size(), 0);
    QCOMPARE(provider.connections.size(), 1);
    QCOMPARE(provider.connections.first().first, QStringList({"cs2", "local:1"}));
    QCOMPARE(provider.connections.first().second, QStringLiteral("r7"));
}

// The range is 85 to 130, both ends included: 50 is raised to 85 and 200 is lowered to 130, while
// 85, 110 and 130 stay as they are.
void ProviderModelTest::savePreferencesClampsAndPersists_data()
{
    QTest::addColumn<bool>("reduce");
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("stored");

    QTest::newRow("below the range") << true << 50 << 85;
    QTest::newRow("lowest") << false << 85 << 85;
    QTest::newRow("inside") << true << 110 << 110;
    QTest::newRow("highest") << false << 130 << 130;
    QTest::newRow("above the range") << true << 200 << 130;
}

void ProviderModelTest::savePreferencesClampsAndPersists()
{
    QFETCH(bool, reduce);
    QFETCH(int, scale);
    QFETCH(int, stored);

    {
        // This provider lives in its own scope, so it is gone before the next one is built and the
        // values can only come back through the store.
        ClientProvider provider;
        QSignalSpy changes(&provider, &Provider::changed);
        provider.savePreferences(reduce, scale);
        // Two preferences are saved, but they are published as one change.
        QCOMPARE(changes.size(), 1);
        // The clamped scale is published at once, not only after a restart.
        QCOMPARE(provider.model()["scale"].toInt(), stored);
    }

    const ClientProvider restarted;
    const QVariantMap model = restarted.model();
    // Types are checked after the restart as well, since a settings store may hand a value back as
    // text.
    QCOMPARE(model["reduced"].typeId(), QMetaType::Bool);
    QCOMPARE(model["reduced"].toBool(), reduce);
    QCOMPARE(model["scale"].typeId(), QMetaType::Int);
    QCOMPARE(model["scale"].toInt(), stored);
}

// Values written by other means, as the store keeps them in text: what cannot be read as
// the preference's type gives its default, so a broken store never hides every text.
void ProviderModelTest::storedPreferencesAreReadAsTheirType_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QVariant>("published");

    QTest::newRow("scale as text") << "scale" << QVariant("110") << QVariant(110);
    // Reading does not clamp: a stored 300 is published as 300. The limits of 85 and 130 are
    // applied by savePreferences only.
    QTest::newRow("scale outside the range") << "scale" << QVariant("300") << QVariant(300);
    QTest::newRow("scale not a number") << "scale" << QVariant("abc") << QVariant(100);
    QTest::newRow("scale empty") << "scale" << QVariant("") << QVariant(100);
    QTest::newRow("scale with a fraction") << "scale" << QVariant("99.5") << QVariant(100);
    QTest::newRow("reduced as text") << "reduced" << QVariant("true") << QVariant(true);
    QTest::newRow("reduced off as text") << "reduced" << QVariant("false") << QVariant(false);
    // QVariant's own conversion would take "abc", and "7" in the next row, as true. The provider
    // is stricter, and both give the default, false.
    QTest::newRow("reduced not a truth value") << "reduced" << QVariant("abc") << QVariant(false);
    QTest::newRow("reduced a number") << "reduced" << QVariant("7") << QVariant(false);
}

void ProviderModelTest::storedPreferencesAreReadAsTheirType()
{
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(QVariant, published);

    // Written before the provider exists, so that it starts with this value. The settings key and
    // the model key are the same word.
    QSettings().setValue(key, stored);
    const ClientProvider provider;
    const QVariant value = provider.model().value(key);
    QCOMPARE(value.typeId(), published.typeId());
    QCOMPARE(value, published);
}

// Covers a fresh provider, which has no connection and no results: the call must neither publish a
// change nor alter any model entry.
void ProviderModelTest::cancelTestDoesNothing()
{
    ClientProvider provider;
    const QVariantMap before = provider.model();
    QSignalSpy changes(&provider, &Provider::changed);
    provider.cancelTest();
    QCOMPARE(changes.size(), 0);
    QCOMPARE(provider.model(), before);
}

// Tests run with shorter limits; these are the ones the program runs with.
void ProviderModelTest::shippedTimeLimits()
{
    // Built without arguments, so these are the defaults in milliseconds. Changing a limit in the
    // program means changing it here too.
    const ClientProvider::Timeouts shipped;
    QCOMPARE(shipped.renewMs, 40000);
    QCOMPARE(shipped.renewRetryMs, 2000);
    QCOMPARE(shipped.renewRetryMaxMs, 10000);
    QCOMPARE(shipped.connectMs, 90000);
    QCOMPARE(shipped.stopMs, 8000);
    QCOMPARE(shipped.shutdownWaitMs, 6500);
    QCOMPARE(shipped.shutdownKillWaitMs, 2000);
    QCOMPARE(shipped.probeKillMs, 16000);
}

QTEST_GUILESS_MAIN(ProviderModelTest)
#include "ProviderModelTest.moc"
