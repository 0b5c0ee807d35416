/*
 * Follows an AccountSession from sign-in to its end: refreshing the account on a timer or by call,
 * running out of time, being refused by the service, and signing out. Each test builds its own
 * session, because the timeouts differ, against a fake service that answers "me" with a known
 * account. Most tests hold a reply back and act while it is under way, which shows that a late
 * reply cannot touch a session it does not belong to. The delays and pauses therefore depend on
 * each other: a pause has to outlast the delay it covers.
 */
#include "account/AccountFixture.h"
#include "account/AccountMessages.h"
#include "support/TestEnvironment.h"

#include <QSignalSpy>
#include <QTest>

using namespace AccountFixture;
using Answer = FakeAccountService::Answer;

// The signed-in session: refresh, the one-hour end, the service ending it, and sign-out.
class AccountRefreshTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void refreshesWhileSignedIn();
    void endsTheSessionOnTimeWhateverTheActivity();
    void refreshUpdatesTheAccount();
    void refreshRefusedEndsTheSession();
    void failedRefreshKeepsTheSubscription_data();
    void failedRefreshKeepsTheSubscription();
    void keepsOneRefreshInFlight();
    void ignoresARefreshOfAnEndedSession();
    void ignoresAnOldRefreshAfterANewSignIn();
    void signOutEndsTheSession();

private:
    std::unique_ptr<FakeAccountService> service;
};

namespace {

// The user name is the same in every reply, so tests tell one reply from another by the display
// name.
QJsonObject meReply(const QString &displayName, const QJsonValue &subscription)
{
    return {{QStringLiteral("username"), QStringLiteral("player")},
            {QStringLiteral("display_name"), displayName},
            {QStringLiteral("subscription"), subscription}};
}

const QJsonObject gold{{QStringLiteral("name"), QStringLiteral("Gold")},
                       {QStringLiteral("status"), QStringLiteral("active")},
                       {QStringLiteral("remaining_seconds"), 3600}};

// Shortens the refresh interval; the session length defaults to 3600000 ms, one hour, so the
// session does not run out in tests that only look at refreshing. The remaining timeouts keep
// their defaults.
AccountSession::Timeouts fastRefresh(int refreshMs, int sessionMs = 3600000)
{
    AccountSession::Timeouts timeouts;
    timeouts.refreshMs = refreshMs;
    timeouts.sessionMs = sessionMs;
    return timeouts;
}

} // namespace

void AccountRefreshTest::initTestCase()
{
    TestEnvironment::isolateSettings();
}

// The answer for "me" is a fixed one and serves any number of refreshes until a test replaces it.
void AccountRefreshTest::init()
{
    service = std::make_unique<FakeAccountService>();
    service->setAnswer("me", Answer::json(meReply("Player", gold)));
}

void AccountRefreshTest::refreshesWhileSignedIn()
{
    auto session = makeSession(service->origin(), fastRefresh(60));
    QVERIFY(signIn(*session, *service));
    // Three requests without a single call to refreshSubscription() show that the timer repeats.
    QVERIFY(waitForRequests(*service, "me", 3));
    QCOMPARE(service->last("me").header("Authorization"),
             "Bearer " + FakeAccountService::validToken());

    session->signOut();
    const int sent = service->count("me");
    // 250 ms covers four intervals of 60 ms, so a timer left running after sign-out would show up
    // in the count.
    QTest::qWait(250);
    QCOMPARE(service->count("me"), sent);
}

void AccountRefreshTest::endsTheSessionOnTimeWhateverTheActivity()
{
    // With a refresh every 40 ms and an end after 400 ms, several refreshes fit into the session.
    // The check below asks for only three, which leaves room for a slow machine.
    auto session = makeSession(service->origin(), fastRefresh(40, 400));
    QVERIFY(signIn(*session, *service));
    QSignalSpy authentication(session.get(), &AccountSession::authenticationChanged);

    // Successful refreshes and requests in between do not push the end back.
    QTRY_COMPARE_WITH_TIMEOUT(authentication.size(), 1, 3000);
    QVERIFY(service->count("me") >= 3);
    QCOMPARE(authentication.first().first().toBool(), false);
    QVERIFY(!session->authenticated());
    QCOMPARE(session->message(), AccountMessages::sessionEnded);
    QVERIFY(session->username().isEmpty());
    // Running out of time is handled within the client; no logout is sent.
    QCOMPARE(service->count("logout"), 0);
}

void AccountRefreshTest::refreshUpdatesTheAccount()
{
    auto session = makeSession(service->origin());
    QVERIFY(signIn(*session, *service));
    // Empty after sign-in, so what is read below can only have come from the refresh.
    QVERIFY(session->subscription().isEmpty());

    QSignalSpy changed(session.get(), &AccountSession::changed);
    session->refreshSubscription();
    QVERIFY(changed.wait());
    // One signal covers the whole reply, so all values are already in place when it is sent.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(session->displayName(), QStringLiteral("Player"));
    QVERIFY(session->subscriptionKnown());
    QCOMPARE(session->subscription().value("remaining_seconds").toInt(), 3600);

    // Without "display_name" the user name stands in; a null subscription is known but empty.
    service->setAnswer("me",
                       Answer::json({{"username", "player2"}, {"subscription", QJsonValue()}}));
    session->refreshSubscription();
    // wait() returns only on a new signal; the one already recorded does not satisfy it.
    QVERIFY(changed.wait());
    QCOMPARE(session->username(), QStringLiteral("player2"));
    QCOMPARE(session->displayName(), QStringLiteral("player2"));
    QVERIFY(session->subscriptionKnown());
    QVERIFY(session->subscription().isEmpty());

    // A long display name and plan name are cut for display.
    QJsonObject longPlan = gold;
    longPlan.insert(QStringLiteral("name"), QString(1000, QLatin1Char('g')));
    service->setAnswer("me", Answer::json(meReply(QString(1000, QLatin1Char('n')), longPlan)));
    session->refreshSubscription();
    QVERIFY(changed.wait());
    QCOMPARE(session->displayName(), QString(64, QLatin1Char('n')) + QChar(0x2026));
    QCOMPARE(session->subscription().value("name").toString(),
             QString(64, QLatin1Char('g')) + QChar(0x2026));
}

void AccountRefreshTest::refreshRefusedEndsTheSession()
{
    auto session = makeSession(service->origin());
    QVERIFY(signIn(*session, *service));
    service->setAnswer("me", Answer::json({}, 401));

    // The user name is noted at the moment of the signal. The expected "auth 0 ''" therefore shows
    // that the account is cleared before authenticationChanged goes out, with changed following
    // last.
    QStringList events;
    connect(session.get(), &AccountSession::changed, this, [&] { events << "changed"; });
    connect(session.get(), &AccountSession::authenticationChanged, this, [&](bool signedIn) {
        events << QStringLiteral("auth %1 '%2'").arg(signedIn).arg(session->username());
    });
    session->refreshSubscription();
    QTRY_VERIFY(!session->authenticated());

    QCOMPARE(events, QStringList({"auth 0 ''", "changed"}));
    QCOMPARE(session->message(), AccountMessages::sessionRefused);
    QVERIFY(session->displayName().isEmpty());
    QVERIFY(session->subscription().isEmpty());
    QVERIFY(!session->subscriptionKnown());
}

void AccountRefreshTest::failedRefreshKeepsTheSubscription_data()
{
    QTest::addColumn<Answer>("failure");

    // The body would be a good answer under status 200; its name "Other" would give away a session
    // that used it.
    QTest::newRow("500") << Answer::json(meReply("Other", QJsonObject()), 500);
    // A reply without a user name is refused as a whole, even with status 200.
    QTest::newRow("no username") << Answer::json({{"subscription", QJsonObject()}});
    QTest::newRow("not JSON") << Answer::raw("oops");
    QTest::newRow("connection closed") << Answer::closed();
    QTest::newRow("redirect") << Answer::redirect("/api/desktop/me/");
    // Far over the size a reply may have, so the transfer is broken off and counts as a failed
    // refresh.
    QTest::newRow("1 GiB") << Answer::streamed(qint64(1) << 30, false);
}

// A failed refresh leaves one trace, refreshFailed(). The user stays signed in, sees no message
// and keeps the last known account. The first refresh loads that account, as there would otherwise
// be nothing to keep.
void AccountRefreshTest::failedRefreshKeepsTheSubscription()
{
    QFETCH(Answer, failure);

    auto session = makeSession(service->origin());
    QVERIFY(signIn(*session, *service));
    session->refreshSubscription();
    QTRY_COMPARE(session->displayName(), QStringLiteral("Player"));

    // A fixed answer, not a queued one: the network stack may resend a request whose
    // connection closed without a reply.
    const Answer success = Answer::json(meReply("Player", gold));
    service->setAnswer("me", failure);
    QSignalSpy authentication(session.get(), &AccountSession::authenticationChanged);
    session->refreshSubscription();
    QTRY_VERIFY(session->refreshFailed());
    QVERIFY(session->authenticated());
    QVERIFY(session->message().isEmpty());
    QCOMPARE(session->displayName(), QStringLiteral("Player"));
    QCOMPARE(session->subscription().value("name"), QVariant("Gold"));
    QVERIFY(session->subscriptionKnown());
    QCOMPARE(authentication.size(), 0);

    // The next successful refresh clears the mark.
    service->setAnswer("me", success);
    session->refreshSubscription();
    QTRY_VERIFY(!session->refreshFailed());
}

// While a refresh is open, a second call does nothing. The 200 ms delay makes sure that the first
// is still open when the second comes, and the last call shows that the reply frees the way again.
void AccountRefreshTest::keepsOneRefreshInFlight()
{
    auto session = makeSession(service->origin());
    QVERIFY(signIn(*session, *service));
    service->setAnswer("me", Answer::json(meReply("Player", gold)).delayed(200));
    session->refreshSubscription();
    session->refreshSubscription();
    QVERIFY(waitForRequests(*service, "me"));
    QTRY_COMPARE(session->displayName(), QStringLiteral("Player"));
    QCOMPARE(service->count("me"), 1);

    session->refreshSubscription();
    QVERIFY(waitForRequests(*service, "me", 2));
}

void AccountRefreshTest::ignoresARefreshOfAnEndedSession()
{
    auto session = makeSession(service->origin());
    QVERIFY(signIn(*session, *service));
    service->setAnswer("me", Answer::json(meReply("Player", gold)).delayed(200));
    session->refreshSubscription();
    QVERIFY(waitForRequests(*service, "me"));
    session->signOut();

    // Created after signOut(), which sends changed itself before it returns; the spy is to see
    // only what the late reply causes.
    QSignalSpy changed(session.get(), &AccountSession::changed);
    QTest::qWait(400);
    QCOMPARE(changed.size(), 0);
    QVERIFY(session->username().isEmpty());
    QVERIFY(!session->subscriptionKnown());
    QVERIFY(!session->refreshFailed());
}

void AccountRefreshTest::ignoresAnOldRefreshAfterANewSignIn()
{
    auto session = makeSession(service->origin());
    QVERIFY(signIn(*session, *service, QStringLiteral("first")));

    // The old session's refresh is refused late; the new session must not notice.
    service->queueAnswer("me", Answer::json({}, 401).delayed(200));
    session->refreshSubscription();
    QVERIFY(waitForRequests(*service, "me"));
    session->signOut();
    QVERIFY(signIn(*session, *service, QStringLiteral("second")));

    // The timing matters: the old reply is due after 200 ms and this one after 600 ms. The check
    // at about 300 ms falls between them, when the old refusal is in and the new refresh is still
    // open.
    service->queueAnswer("me", Answer::json(meReply("Second", gold)).delayed(600));
    session->refreshSubscription();
    QVERIFY(waitForRequests(*service, "me", 2));
    QTest::qWait(300); // the old reply has arrived by now

    QVERIFY(session->authenticated());
    QVERIFY(session->message().isEmpty());
    // The new session's refresh is still in flight: another one is not sent.
    session->refreshSubscription();
    QTest::qWait(50);
    // Had the old reply cleared the mark of the open refresh, a third request would have been
    // sent.
    QCOMPARE(service->count("me"), 2);
    QTRY_COMPARE(session->displayName(), QStringLiteral("Second"));
}

void AccountRefreshTest::signOutEndsTheSession()
{
    auto session = makeSession(service->origin());
    // A token of its own, so that the header checked below can only have come from this sign-in.
    const QByteArray token = FakeAccountService::validToken('s');
    QVERIFY(signIn(*session, *service, QStringLiteral("player"), token));
    session->refreshSubscription();
    QTRY_COMPARE(session->displayName(), QStringLiteral("Player"));

    QStringList events;
    connect(session.get(), &AccountSession::changed, this, [&] { events << "changed"; });
    connect(session.get(), &AccountSession::authenticationChanged, this,
            [&](bool signedIn) { events << QStringLiteral("auth %1").arg(signedIn); });
    session->signOut();
    // Compared right after the call without any waiting: signing out takes effect at once and does
    // not depend on the service's reply to the logout.
    QCOMPARE(events, QStringList({"auth 0", "changed"}));
    QVERIFY(!session->authenticated());
    QVERIFY(session->message().isEmpty());
    QVERIFY(session->username().isEmpty());
    QVERIFY(session->subscription().isEmpty());
    QVERIFY(!session->subscriptionKnown());

    QVERIFY(waitForRequests(*service, "logout"));
    const auto logout = service->last("logout");
    QCOMPARE(logout.body, QByteArray("{}"));
    // The logout still carries the token, although the session has already forgotten the account
    // by then.
    QCOMPARE(logout.header("Authorization"), "Bearer " + token);

    // Signed out, it does nothing.
    events.clear();
    session->signOut();
    QTest::qWait(50);
    QVERIFY(events.isEmpty());
    QCOMPARE(service->count("logout"), 1);
}

QTEST_GUILESS_MAIN(AccountRefreshTest)
#include "AccountRefreshTest.moc"
