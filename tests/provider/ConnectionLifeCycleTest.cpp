// A whole connection the way the program runs it: the provider wired to the account client
// as start-up wires them, the fake account service over loopback HTTP, and the stand-in
// tunnel engine as a real child process.

#include "EngineFixture.h"
#include "account/AccountSession.h"
#include "app/Startup.h"
#include "support/FakeAccountService.h"
#include "support/Fixtures.h"
#include "support/TestEnvironment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using Answer = FakeAccountService::Answer;

namespace {

const QString renewalRefused = QStringLiteral("اعتبار اشتراک شما تمام شده است.");

} // namespace

class ConnectionLifeCycleTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestEnvironment::isolateSettings(); }
    void init();
    void cleanup();

    void connectRenewAndLoseTheGrant();
    void disconnectRecordsTheSession();
    void signOutStopsTheEngine();

private:
    // Signs in through the service and waits for the provider to offer the route.
    bool signIn();
    bool waitForConnected();
    QList<FakeAccountService::Request> profileRequests(const QString &action) const;

    std::unique_ptr<FakeAccountService> service;
    std::unique_ptr<EngineFixture> fixture;
    std::unique_ptr<AccountSession> account;
    int renewalsBeforeRefusal = -1;
};

void ConnectionLifeCycleTest::init()
{
    service = std::make_unique<FakeAccountService>();
    service->setAnswer(QStringLiteral("servers"), Answer::json(Fixtures::serverList()));
    renewalsBeforeRefusal = -1;
    service->setResponder(QStringLiteral("game-profile"), [this](const auto &request) {
        if (request.json().value(QStringLiteral("action")).toString() == QLatin1String("renew") &&
            renewalsBeforeRefusal >= 0 &&
            profileRequests(QStringLiteral("renew")).size() > renewalsBeforeRefusal)
            return Answer::json({{QStringLiteral("message"), renewalRefused}}, 403);
        return Answer::json(
            {{QStringLiteral("profile"), QString::fromUtf8(EngineFixture::validProfile())}});
    });

    // Start-up order: the provider first, then the account client.
    fixture = std::make_unique<EngineFixture>();
    fixture->build();
    qputenv("TOVRIN_API_ORIGIN", service->origin().toUtf8());
    account = std::make_unique<AccountSession>();
    Startup::connectClient(*fixture->provider, *account);
}

void ConnectionLifeCycleTest::cleanup()
{
    fixture.reset();
    account.reset();
    service.reset();
}

bool ConnectionLifeCycleTest::signIn()
{
    service->acceptSignIn(QStringLiteral("player"));
    account->signIn(QStringLiteral("player"), QStringLiteral("secret"));
    return QTest::qWaitFor([this] {
        const QVariantMap model = fixture->model();
        return model.value(QStringLiteral("signedIn")).toBool() &&
               model.value(QStringLiteral("selectedServer")).toString() == QLatin1String("fra-1");
    });
}

bool ConnectionLifeCycleTest::waitForConnected()
{
    return QTest::qWaitFor([this] { return fixture->state() == Provider::Connected; });
}

QList<FakeAccountService::Request>
ConnectionLifeCycleTest::profileRequests(const QString &action) const
{
    QList<FakeAccountService::Request> matching;
    for (const auto &request : service->requests(QStringLiteral("game-profile")))
        if (request.json().value(QStringLiteral("action")).toString() == action)
            matching.append(request);
    return matching;
}

void ConnectionLifeCycleTest::connectRenewAndLoseTheGrant()
{
    QVERIFY(signIn());
    fixture->engine.setScript({QStringLiteral("after 50"), StandinEngine::printConnected(38, 0.5)});

    fixture->provider->connectSession();
    QCOMPARE(fixture->state(), int(Provider::Connecting));
    QVERIFY(waitForConnected());
    // The refusal is armed once the tunnel is up: an engine slow to start (a sanitized build
    // on a busy machine) sees any number of renewals before that.
    const qsizetype renewedBeforeUp = profileRequests(QStringLiteral("renew")).size();
    renewalsBeforeRefusal = int(renewedBeforeUp) + 2;
    const QVariantMap gateway = fixture->model().value(QStringLiteral("gateway")).toMap();
    QCOMPARE(gateway.value(QStringLiteral("rtt")), QVariant(38));
    QCOMPARE(gateway.value(QStringLiteral("lossPercent")), QVariant(0.5));
    QCOMPARE(gateway.value(QStringLiteral("name")).toString(), QStringLiteral("Frankfurt 1"));

    const auto connects = profileRequests(QStringLiteral("connect"));
    QCOMPARE(connects.size(), 1);
    QCOMPARE(connects.first().json().value(QStringLiteral("server")).toString(),
             QStringLiteral("fra-1"));
    QCOMPARE(connects.first().json().value(QStringLiteral("games")).toArray(),
             QJsonArray{QStringLiteral("cs2")});
    const QJsonObject start = QJsonDocument::fromJson(fixture->engine.startLine(1)).object();
    QCOMPARE(start.value(QStringLiteral("wireguard")).toString().toUtf8(),
             EngineFixture::validProfile());

    // Two renewals are granted, the third is refused: the engine is stopped and the
    // service's text stays.
    QTRY_COMPARE(fixture->state(), int(Provider::Error));
    QCOMPARE(fixture->message(), renewalRefused);
    QCOMPARE(fixture->notices(), QStringList{renewalRefused});
    QVERIFY(fixture->engine.inputClosed(1));
    const auto renewals = profileRequests(QStringLiteral("renew"));
    QCOMPARE(renewals.size(), renewedBeforeUp + 3);
    for (const auto &renewal : renewals) {
        QCOMPARE(renewal.json().value(QStringLiteral("server")).toString(),
                 QStringLiteral("fra-1"));
        QCOMPARE(renewal.json().value(QStringLiteral("games")).toArray(),
                 QJsonArray{QStringLiteral("cs2")});
    }
    QCOMPARE(fixture->sessions().size(), 1);
    const QVariantMap record = fixture->sessions().first().toMap();
    QCOMPARE(record.value(QStringLiteral("server")).toString(), QStringLiteral("fra-1"));
    QCOMPARE(record.value(QStringLiteral("rtt")), QVariant(38));
}

void ConnectionLifeCycleTest::disconnectRecordsTheSession()
{
    QVERIFY(signIn());
    fixture->engine.setScript({QStringLiteral("print {\"connected\":true,\"lossPercent\":2}")});
    fixture->provider->connectSession();
    QVERIFY(waitForConnected());
    QVERIFY(
        !fixture->model().value(QStringLiteral("gateway")).toMap().contains(QStringLiteral("rtt")));

    fixture->provider->disconnectSession();
    QTRY_COMPARE(fixture->state(), int(Provider::Disconnected));
    QCOMPARE(fixture->message(), QString());
    const QVariantMap record = fixture->sessions().first().toMap();
    QCOMPARE(record.value(QStringLiteral("games")).toString(), QStringLiteral("CS2"));
    QCOMPARE(record.value(QStringLiteral("server")).toString(), QStringLiteral("fra-1"));
    QVERIFY(record.value(QStringLiteral("rtt")).isNull());
    QVERIFY(record.value(QStringLiteral("seconds")).toLongLong() >= 0);
    QVERIFY(QDateTime::fromString(record.value(QStringLiteral("start")).toString(), Qt::ISODate)
                .isValid());

    // Once stopped, nothing more is renewed.
    const int renewals = int(profileRequests(QStringLiteral("renew")).size());
    QTest::qWait(400);
    QCOMPARE(profileRequests(QStringLiteral("renew")).size(), renewals);
}

void ConnectionLifeCycleTest::signOutStopsTheEngine()
{
    QVERIFY(signIn());
    fixture->engine.setScript({StandinEngine::printConnected(25, 0)});
    fixture->provider->connectSession();
    QVERIFY(waitForConnected());
    const qint64 pid = fixture->engine.pid(1);

    account->signOut();
    QTRY_COMPARE(fixture->state(), int(Provider::Disconnected));
    QVERIFY(!fixture->model().value(QStringLiteral("signedIn")).toBool());
    QVERIFY(fixture->sessions().isEmpty());
    QTRY_VERIFY(!StandinEngine::processExists(pid));
}

QTEST_GUILESS_MAIN(ConnectionLifeCycleTest)
#include "ConnectionLifeCycleTest.moc"
