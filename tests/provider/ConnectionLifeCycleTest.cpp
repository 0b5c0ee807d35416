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
const QString serviceBusy = QStringLiteral("سرویس موقتاً در دسترس نیست.");
const QString profileFailed = QStringLiteral("دریافت مجوز اتصال از پنل ممکن نشد.");

// Time limits of the renewal table: renewals every 2 s (so a grant lasts until 2 s after its
// renewal fell due), tried again after 50 ms, 100 ms, then every 200 ms; a reply that moves no
// data for 500 ms counts as none.
constexpr int renewMs = 2000;
constexpr int transferMs = 500;

} // namespace

class ConnectionLifeCycleTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestEnvironment::isolateSettings(); }
    void init();
    void cleanup();

    void connectRenewAndLoseTheGrant();
    void renewalFailures_data();
    void renewalFailures();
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
    // Renewals answered with `failure` once armed: this many, or all of them when negative.
    bool failing = false;
    int failuresLeft = 0;
    Answer failure;
};

void ConnectionLifeCycleTest::init()
{
    service = std::make_unique<FakeAccountService>();
    service->setAnswer(QStringLiteral("servers"), Answer::json(Fixtures::serverList()));
    renewalsBeforeRefusal = -1;
    failing = false;
    service->setResponder(QStringLiteral("game-profile"), [this](const auto &request) {
        const bool renewal =
            request.json().value(QStringLiteral("action")).toString() == QLatin1String("renew");
        if (renewal && renewalsBeforeRefusal >= 0 &&
            profileRequests(QStringLiteral("renew")).size() > renewalsBeforeRefusal)
            return Answer::json({{QStringLiteral("message"), renewalRefused}}, 403);
        if (renewal && failing && failuresLeft != 0) {
            --failuresLeft;
            return failure;
        }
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

void ConnectionLifeCycleTest::renewalFailures_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<int>("failures");
    QTest::addColumn<QString>("ending");

    // No answer within the transfer limit: the client gives up on the reply.
    const Answer silent = Answer::json({}).delayed(transferMs * 6);
    const Answer busy = Answer::json({{QStringLiteral("message"), serviceBusy}}, 503);
    const Answer refused = Answer::json({{QStringLiteral("message"), renewalRefused}}, 403);
    const int every = -1;
    QTest::newRow("no answer once") << silent << 1 << QString();
    QTest::newRow("no answer twice") << silent << 2 << QString();
    QTest::newRow("no answer ever") << silent << every << profileFailed;
    QTest::newRow("503 once") << busy << 1 << QString();
    QTest::newRow("503 twice") << busy << 2 << QString();
    QTest::newRow("503 ever") << busy << every << serviceBusy;
    QTest::newRow("403 once") << refused << 1 << renewalRefused;
    QTest::newRow("403 ever") << refused << every << renewalRefused;
}

// A renewal that does not reach the service, or that the service cannot serve, is tried again
// while the grant lasts; a refusal ends the connection at once.
void ConnectionLifeCycleTest::renewalFailures()
{
    QFETCH(Answer, answer);
    QFETCH(int, failures);
    QFETCH(QString, ending);

    ClientProvider::Timeouts timeouts = EngineFixture::shortTimeouts();
    timeouts.renewMs = renewMs;
    timeouts.renewRetryMs = 50;
    timeouts.renewRetryMaxMs = 200;
    fixture->provider->setTimeouts(timeouts);
    AccountSession::Timeouts accountTimeouts;
    accountTimeouts.transferMs = transferMs;
    account->setTimeouts(accountTimeouts);
    QVERIFY(signIn());
    fixture->engine.setScript({StandinEngine::printConnected(30, 0)});
    fixture->provider->connectSession();
    QVERIFY(waitForConnected());

    // Every state the connection passes through from here on.
    QList<int> states;
    QObject watch; // ends the connection below before `states` goes
    QObject::connect(fixture->provider.get(), &Provider::changed, &watch, [&] {
        if (states.isEmpty() || states.last() != fixture->state())
            states.append(fixture->state());
    });
    const qsizetype before = profileRequests(QStringLiteral("renew")).size();
    failure = answer;
    failuresLeft = failures;
    failing = true;

    if (!ending.isEmpty()) {
        QTRY_COMPARE_WITH_TIMEOUT(fixture->state(), int(Provider::Error), 15000);
        QCOMPARE(fixture->message(), ending);
        QCOMPARE(fixture->notices(), QStringList{ending});
        // Connected while it was being tried again, then stopped.
        states.removeAll(int(Provider::Connected));
        QCOMPARE(states, (QList<int>{Provider::Disconnecting, Provider::Error}));
        const qsizetype renewals = profileRequests(QStringLiteral("renew")).size() - before;
        if (answer.status == 403)
            QCOMPARE(renewals, 1); // refused: not asked again
        else
            QVERIFY2(renewals >= 2, qPrintable(QString::number(renewals)));
        QCOMPARE(fixture->sessions().size(), 1);
        return;
    }

    // The failed renewals are followed by a granted one, and the interval goes on from there.
    QTRY_VERIFY_WITH_TIMEOUT(
        profileRequests(QStringLiteral("renew")).size() >= before + failures + 2, 15000);
    QTRY_VERIFY(!fixture->model().value(QStringLiteral("renewalRetrying")).toBool());
    QCOMPARE(fixture->state(), int(Provider::Connected));
    states.removeAll(int(Provider::Connected));
    QCOMPARE(states, QList<int>());
    QVERIFY(fixture->notices().isEmpty());

    fixture->provider->disconnectSession();
    QTRY_COMPARE(fixture->state(), int(Provider::Disconnected));
    QCOMPARE(fixture->message(), QString());
    QCOMPARE(fixture->sessions().size(), 1);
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
