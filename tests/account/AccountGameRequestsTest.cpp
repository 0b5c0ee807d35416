/*
 * Checks what a signed-in AccountSession sends for a server list and for a game profile, and which
 * signal each outcome raises. Each test starts from a fresh FakeAccountService and a fresh session
 * signed in to it; it sets the service's answer, spies on the session's signals, makes the call
 * and compares the arguments. A request ends in one of three ways: an answer signal carrying the
 * request's id, renewalUnanswered for a renewal the service did not decide on, or the end of the
 * session without an answer. An empty error string in an answer means success, so the tables pair
 * each reply with the exact error expected.
 */
#include "account/AccountFixture.h"
#include "account/AccountMessages.h"
#include "support/Fixtures.h"
#include "support/TestEnvironment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace AccountFixture;
using Answer = FakeAccountService::Answer;

// The provider's two requests: the game-server list and the game profile of one node.
class AccountGameRequestsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void answersNothingWhileSignedOut();
    void passesTheServerListOn();
    void cutsLongNamesInTheServerList();
    // QtTest does not run a slot with the _data suffix as a test. It fills the table for the slot
    // of the same name, which then runs once for each row, with init() before each of them.
    void reportsABadServerList_data();
    void reportsABadServerList();
    void sendsTheProfileRequest_data();
    void sendsTheProfileRequest();
    void readsTheProfileReply_data();
    void readsTheProfileReply();
    void renewalWithoutAnAnswerIsReportedApart_data();
    void renewalWithoutAnAnswerIsReportedApart();
    void refusalEndsTheSessionWithoutAnswer_data();
    void refusalEndsTheSessionWithoutAnswer();
    void dropsRepliesOfAnEndedSession();
    void answersEachRequestWithItsOwnId();

private:
    std::unique_ptr<FakeAccountService> service;
    // Declared after the service, so that on destruction the session goes first and the service it
    // talks to is still there.
    std::unique_ptr<AccountSession> session;
};

namespace {

// Tests compare this list whole with what the session hands on, so its names must stay short
// enough not to be cut.
const QJsonArray twoServers = Fixtures::twoNodes();

// Takes the object by value, so the caller's copy stays as it was. The message is a QJsonValue
// because some rows need one that is no string, such as the number 42.
QJsonObject withMessage(QJsonObject object, const QJsonValue &message)
{
    object.insert(QStringLiteral("message"), message);
    return object;
}

// A redirect whose body looks like a good answer; only a 200 may be used.
Answer redirectWith(const QJsonObject &body)
{
    Answer answer = Answer::redirect(QStringLiteral("/elsewhere/"));
    answer.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return answer;
}

} // namespace

void AccountGameRequestsTest::initTestCase()
{
    TestEnvironment::isolateSettings();
}

// Runs before each test and each table row, so no answer, request count or session state carries
// over. The service comes first because the session needs its origin. Signing in leaves a login
// among the recorded requests, which matters to a test that counts them all.
void AccountGameRequestsTest::init()
{
    service = std::make_unique<FakeAccountService>();
    session = makeSession(service->origin());
    QVERIFY(signIn(*session, *service));
}

void AccountGameRequestsTest::answersNothingWhileSignedOut()
{
    session->signOut();
    // The logout must have arrived before the record is cleared; coming later, it would be counted
    // by the check for zero requests below.
    QVERIFY(waitForRequests(*service, "logout"));
    service->clearRequests();
    QSignalSpy servers(session.get(), &AccountSession::gameServersReceived);
    QSignalSpy profiles(session.get(), &AccountSession::gameProfileReceived);

    session->fetchGameServers(1);
    session->fetchGameProfile(2, QStringLiteral("fra-1"), false, {QStringLiteral("cs2")});
    // That nothing happens cannot be waited for by signal, so a fixed pause gives a wrongly sent
    // request time to reach the service.
    QTest::qWait(100);
    QCOMPARE(service->requests().size(), 0);
    QCOMPARE(servers.size(), 0);
    QCOMPARE(profiles.size(), 0);
}

void AccountGameRequestsTest::passesTheServerListOn()
{
    service->setAnswer("servers", Answer::json({{"servers", twoServers}}));
    QSignalSpy answers(session.get(), &AccountSession::gameServersReceived);
    // The top bit is set and the low digits are not zero, so a trip through a signed 64-bit number
    // shown as text, or through a double with its 53 bits of precision, would change the id.
    const quint64 id = 0xfedcba9876543210ULL;
    session->fetchGameServers(id);
    QVERIFY(answers.wait());

    QCOMPARE(answers.size(), 1);
    QCOMPARE(answers.first().at(0).toULongLong(), id);
    // Equality with the whole fixture shows that fields come through unchanged when nothing in
    // them needs cutting.
    QCOMPARE(answers.first().at(1).toList(), twoServers.toVariantList());
    QCOMPARE(answers.first().at(2).toString(), QString());
    QCOMPARE(service->last("servers").body, QByteArray());
}

// Names the pages show as titles are cut; ids, which must match, are not.
void AccountGameRequestsTest::cutsLongNamesInTheServerList()
{
    const QString longText(5000, QLatin1Char('x'));
    // The cut keeps 64 characters and adds one ellipsis, so 5000 characters become 65.
    const QString cut = QString(64, QLatin1Char('x')) + QChar(0x2026);
    const QJsonObject route{{"id", longText}, {"name", longText}};
    const QJsonObject server{
        {"id", "fra-1"}, {"name", longText}, {"region", longText}, {"routes", QJsonArray{route}}};
    service->setAnswer("servers", Answer::json({{"servers", QJsonArray{server}}}));
    QSignalSpy answers(session.get(), &AccountSession::gameServersReceived);
    session->fetchGameServers(1);
    QVERIFY(answers.wait());

    // value(0) on an empty list gives an invalid QVariant and then an empty map, so a missing
    // server or route fails the comparison instead of stopping the program.
    const QVariantMap received = answers.first().at(1).toList().value(0).toMap();
    QCOMPARE(received.value("name").toString(), cut);
    QCOMPARE(received.value("region").toString(), cut);
    const QVariantMap receivedRoute = received.value("routes").toList().value(0).toMap();
    QCOMPARE(receivedRoute.value("name").toString(), cut);
    QCOMPARE(receivedRoute.value("id").toString(), longText);
    QCOMPARE(received.value("id").toString(), QStringLiteral("fra-1"));
}

// The second column is the list expected along with the error. A body that holds a proper list is
// still handed on under a bad status: 500 with two servers gives both servers and serversFailed. A
// receiver must therefore judge success by the error and not by whether the list is empty. Only
// status 200 counts as good; even 201 is reported as a failure.
void AccountGameRequestsTest::reportsABadServerList_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QVariantList>("servers");

    QTest::newRow("servers an object")
        << Answer::json({{"servers", QJsonObject()}}) << QVariantList();
    QTest::newRow("servers missing") << Answer::json({}) << QVariantList();
    QTest::newRow("servers a string") << Answer::json({{"servers", "fra-1"}}) << QVariantList();
    QTest::newRow("not JSON") << Answer::raw("[") << QVariantList();
    QTest::newRow("status 500 with a list")
        << Answer::json({{"servers", twoServers}}, 500) << twoServers.toVariantList();
    // A 403 is an ordinary failure that leaves the user signed in. Only a 401, tested further
    // down, ends the session.
    QTest::newRow("status 403") << Answer::json({{"servers", QJsonArray()}}, 403) << QVariantList();
    QTest::newRow("redirect") << Answer::redirect("/api/desktop/servers/") << QVariantList();
    QTest::newRow("redirect with a list")
        << redirectWith({{"servers", twoServers}}) << twoServers.toVariantList();
    QTest::newRow("status 201 with a list")
        << Answer::json({{"servers", twoServers}}, 201) << twoServers.toVariantList();
}

// Every row must give the same id and error and leave the session authenticated; only the list
// differs.
void AccountGameRequestsTest::reportsABadServerList()
{
    QFETCH(Answer, answer);
    QFETCH(QVariantList, servers);

    service->setAnswer("servers", answer);
    QSignalSpy answers(session.get(), &AccountSession::gameServersReceived);
    session->fetchGameServers(7);
    QVERIFY(answers.wait());

    QCOMPARE(answers.first().at(0).toULongLong(), quint64(7));
    QCOMPARE(answers.first().at(1).toList(), servers);
    QCOMPARE(answers.first().at(2).toString(), AccountMessages::serversFailed);
    QVERIFY(session->authenticated());
}

// Entries that start with "local:" become "custom", and each resulting name is sent once, at the
// place where it first appears. The expected bodies can be compared byte for byte because
// QJsonObject keeps its keys sorted: action, games, server.
void AccountGameRequestsTest::sendsTheProfileRequest_data()
{
    QTest::addColumn<bool>("renew");
    QTest::addColumn<QStringList>("games");
    QTest::addColumn<QByteArray>("body");

    // Both local entries turn into "custom" and the second is dropped as a repeat, as is the
    // second "cs2", which leaves ["custom","cs2"].
    QTest::newRow("own entries and a repeat")
        << false << QStringList{"local:abc", "local:def", "cs2", "cs2"}
        << QByteArray(R"({"action":"connect","games":["custom","cs2"],"server":"fra-1-a"})");
    QTest::newRow("order kept")
        << true << QStringList{"dota2", "local:x", "cs2", "dota2"}
        << QByteArray(R"({"action":"renew","games":["dota2","custom","cs2"],"server":"fra-1-a"})");
    // "Local:x" does not match the prefix and goes out unchanged, while a bare "local:" with
    // nothing after it does match.
    QTest::newRow("prefix is case-sensitive")
        << false << QStringList{"Local:x", "local:"}
        << QByteArray(R"({"action":"connect","games":["Local:x","custom"],"server":"fra-1-a"})");
    QTest::newRow("no games") << false << QStringList{}
                              << QByteArray(
                                     R"({"action":"connect","games":[],"server":"fra-1-a"})");
}

// Looks at the request alone. No answer is set for this endpoint, and the test ends without
// waiting for one.
void AccountGameRequestsTest::sendsTheProfileRequest()
{
    QFETCH(bool, renew);
    QFETCH(QStringList, games);
    QFETCH(QByteArray, body);

    session->fetchGameProfile(1, QStringLiteral("fra-1-a"), renew, games);
    QVERIFY(waitForRequests(*service, "game-profile"));
    const auto request = service->last("game-profile");
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.body, body);
}

// Each row states the profile and the error expected on gameProfileReceived. The two kinds of
// request differ on a missing profile: a new connection cannot do without one, while a renewal may
// succeed with nothing new. In every failing row the profile is empty, even if the reply carried
// one.
void AccountGameRequestsTest::readsTheProfileReply_data()
{
    QTest::addColumn<bool>("renew");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QByteArray>("profile");
    QTest::addColumn<QString>("error");

    const QString failed = AccountMessages::profileFailed;
    // The two sizes stand on either side of the limit: 65536 bytes are still accepted, one more is
    // refused. 'p' takes one byte in UTF-8, so length and byte count agree.
    const QByteArray largest(65536, 'p');
    const QByteArray tooLarge(65537, 'p');
    // Three letters outside ASCII, each two bytes in UTF-8, show that the profile comes out as
    // UTF-8 and loses nothing.
    const QString persian = QStringLiteral("[Interface]\n# \u062A\u0633\u062A\n");

    QTest::newRow("profile") << false << Answer::json({{"profile", "[Interface]"}})
                             << QByteArray("[Interface]") << QString();
    QTest::newRow("UTF-8 profile")
        << false << Answer::json({{"profile", persian}}) << persian.toUtf8() << QString();
    QTest::newRow("65536 bytes") << false << Answer::json({{"profile", QString(largest)}})
                                 << largest << QString();
    QTest::newRow("65537 bytes") << false << Answer::json({{"profile", QString(tooLarge)}})
                                 << QByteArray() << failed;
    // The service's own message takes the place of the default text even when the status was 200
    // and the profile itself was the reason to refuse.
    QTest::newRow("65537 bytes with a message")
        << false << Answer::json({{"profile", QString(tooLarge)}, {"message", "too big"}})
        << QByteArray() << QStringLiteral("too big");
    QTest::newRow("connect without profile") << false << Answer::json({}) << QByteArray() << failed;
    QTest::newRow("connect with empty profile")
        << false << Answer::json({{"profile", ""}}) << QByteArray() << failed;
    QTest::newRow("profile a number")
        << false << Answer::json({{"profile", 12}}) << QByteArray() << failed;
    // Empty profile and empty error together mean that the renewal was granted and there is
    // nothing to replace.
    QTest::newRow("renew without profile") << true << Answer::json({}) << QByteArray() << QString();
    QTest::newRow("renew with profile")
        << true << Answer::json({{"profile", "[Peer]"}}) << QByteArray("[Peer]") << QString();
    // A renewal may lack a profile, but its reply must still be a JSON object; neither plain text
    // nor an array passes as consent.
    QTest::newRow("renew not JSON") << true << Answer::raw("ok") << QByteArray() << failed;
    QTest::newRow("renew a JSON array") << true << Answer::raw("[]") << QByteArray() << failed;
    QTest::newRow("renew refused")
        << true << Answer::json(withMessage({}, QStringLiteral("subscription ended")), 403)
        << QByteArray() << QStringLiteral("subscription ended");
    // For a new connection a 503 is a plain refusal on this signal. The same reply to a renewal
    // goes to renewalUnanswered instead.
    QTest::newRow("message passed on")
        << false << Answer::json(withMessage({}, QStringLiteral("node full")), 503) << QByteArray()
        << QStringLiteral("node full");
    // An empty error would read as a success: an empty message gives the default text.
    QTest::newRow("empty message")
        << false << Answer::json(withMessage({}, QString()), 503) << QByteArray() << failed;
    QTest::newRow("empty message on renew")
        << true << Answer::json(withMessage({}, QString()), 403) << QByteArray() << failed;
    // A message is shown in the window and told in a notice: a long one is cut.
    QTest::newRow("long message cut")
        << false << Answer::json(withMessage({}, QString(5000, QLatin1Char('m'))), 503)
        << QByteArray() << QString(300, QLatin1Char('m')) + QChar(0x2026);
    // A message that is not a string counts as absent, so the default text is used.
    QTest::newRow("message a number")
        << false << Answer::json(withMessage({}, 42), 503) << QByteArray() << failed;
    QTest::newRow("status 500 with a profile")
        << false << Answer::json({{"profile", "[Interface]"}}, 500) << QByteArray() << failed;
    QTest::newRow("connection closed") << false << Answer::closed() << QByteArray() << failed;
    QTest::newRow("redirect with a profile")
        << false << redirectWith({{"profile", "[Interface]"}}) << QByteArray() << failed;
    QTest::newRow("renew redirected") << true << redirectWith({}) << QByteArray() << failed;
    // 499 is the last status that counts as a decision on a renewal; from 500 on it is treated as
    // unanswered, as the next table shows.
    QTest::newRow("renew refused with 499")
        << true << Answer::json({}, 499) << QByteArray() << failed;
    QTest::newRow("status 202 with a profile")
        << false << Answer::json({{"profile", "[Interface]"}}, 202) << QByteArray() << failed;
    // A reply over the size limit is aborted, yet the service did answer: a refusal, not a
    // renewal to try again.
    const qint64 overLimit = LimitedNetworkAccess::replyLimit * 2;
    QTest::newRow("renew answered too large")
        << true << Answer::streamed(overLimit, true) << QByteArray() << failed;
    QTest::newRow("renew answered too long")
        << true << Answer::streamed(overLimit, false) << QByteArray() << failed;
}

void AccountGameRequestsTest::readsTheProfileReply()
{
    QFETCH(bool, renew);
    QFETCH(Answer, answer);
    QFETCH(QByteArray, profile);
    QFETCH(QString, error);

    service->setAnswer("game-profile", answer);
    QSignalSpy answers(session.get(), &AccountSession::gameProfileReceived);
    QSignalSpy unanswered(session.get(), &AccountSession::renewalUnanswered);
    session->fetchGameProfile(99, QStringLiteral("fra-1-a"), renew, {QStringLiteral("cs2")});
    QVERIFY(answers.wait());

    QCOMPARE(answers.size(), 1);
    // Half of the rule for renewals: each reply in this table was a decision, so the separate
    // signal must stay silent, also in the renewal rows.
    QCOMPARE(unanswered.size(), 0);
    QCOMPARE(answers.first().at(0).toULongLong(), quint64(99));
    QCOMPARE(answers.first().at(1).toBool(), renew);
    QCOMPARE(answers.first().at(2).toByteArray(), profile);
    QCOMPARE(answers.first().at(3).toString(), error);
    QVERIFY(session->authenticated());
}

// Each row leaves a renewal undecided: a server error, a lost connection or a reply that does not
// finish in time. The error is the service's message if one could be read and the default text
// otherwise.
void AccountGameRequestsTest::renewalWithoutAnAnswerIsReportedApart_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QString>("error");

    const QString failed = AccountMessages::profileFailed;
    QTest::newRow("503 with a message")
        << Answer::json(withMessage({}, QStringLiteral("node full")), 503)
        << QStringLiteral("node full");
    QTest::newRow("500") << Answer::json({}, 500) << failed;
    QTest::newRow("599") << Answer::raw("busy", 599) << failed;
    QTest::newRow("connection closed") << Answer::closed() << failed;
    // The delay of 3000 ms is far beyond the 300 ms transfer timeout that the test sets.
    QTest::newRow("no answer in time") << Answer::json({}).delayed(3000) << failed;
    // The head of a 200 came, but the body did not arrive before the request's deadline.
    const QByteArray body = QJsonDocument(QJsonObject{{"profile", QString(2000, QLatin1Char('p'))}})
                                .toJson(QJsonDocument::Compact);
    // The body exceeds 2000 bytes so that it is still arriving at the 800 ms deadline. The
    // arriving bytes keep the shorter transfer timeout from firing first.
    QTest::newRow("200 dripped past the deadline") << Answer::dripped(body, 20) << failed;
}

// A renewal that the service never decided on is reported on a signal of its own, so that the
// provider can ask again; only renewals are: a new connection fails as any refusal does.
void AccountGameRequestsTest::renewalWithoutAnAnswerIsReportedApart()
{
    QFETCH(Answer, answer);
    QFETCH(QString, error);

    // Short limits let the slow rows fail within the time a spy waits. The transfer limit covers
    // silence on the line and the request limit the whole exchange, so the second must be the
    // longer one for both to be exercised.
    AccountSession::Timeouts timeouts;
    timeouts.transferMs = 300;
    timeouts.requestMs = 800;
    session->setTimeouts(timeouts);
    service->setAnswer("game-profile", answer);
    QSignalSpy answers(session.get(), &AccountSession::gameProfileReceived);
    QSignalSpy unanswered(session.get(), &AccountSession::renewalUnanswered);
    session->fetchGameProfile(41, QStringLiteral("fra-1-a"), true, {QStringLiteral("cs2")});
    QVERIFY(unanswered.wait());
    QCOMPARE(unanswered.size(), 1);
    QCOMPARE(unanswered.first().at(0).toULongLong(), quint64(41));
    QCOMPARE(unanswered.first().at(1).toString(), error);
    QCOMPARE(answers.size(), 0);
    QVERIFY(session->authenticated());

    // The same answer to a new connection comes back as an ordinary failure with the same error,
    // and the count of unanswered renewals stays at one.
    session->fetchGameProfile(42, QStringLiteral("fra-1-a"), false, {QStringLiteral("cs2")});
    QVERIFY(answers.wait());
    QCOMPARE(answers.first().at(0).toULongLong(), quint64(42));
    QCOMPARE(answers.first().at(3).toString(), error);
    QCOMPARE(unanswered.size(), 1);
}

void AccountGameRequestsTest::refusalEndsTheSessionWithoutAnswer_data()
{
    QTest::addColumn<QString>("endpoint");
    QTest::newRow("servers") << QStringLiteral("servers");
    QTest::newRow("game-profile") << QStringLiteral("game-profile");
}

// A 401 says that the session is no longer valid. It shows as authenticationChanged(false) and the
// sessionLost message; neither request gets an answer signal, so a caller waiting for one must
// watch the authentication too.
void AccountGameRequestsTest::refusalEndsTheSessionWithoutAnswer()
{
    QFETCH(QString, endpoint);

    // The body would satisfy either request, so an answer signal here would mean that the status
    // had been ignored.
    service->setAnswer(endpoint, Answer::json({{"servers", twoServers}, {"profile", "x"}}, 401));
    QSignalSpy servers(session.get(), &AccountSession::gameServersReceived);
    QSignalSpy profiles(session.get(), &AccountSession::gameProfileReceived);
    QSignalSpy authentication(session.get(), &AccountSession::authenticationChanged);
    if (endpoint == QLatin1String("servers"))
        session->fetchGameServers(1);
    else
        session->fetchGameProfile(1, QStringLiteral("fra-1-a"), true, {});

    QVERIFY(authentication.wait());
    QCOMPARE(authentication.first().first().toBool(), false);
    QVERIFY(!session->authenticated());
    QCOMPARE(session->message(), AccountMessages::sessionLost);
    // The pause catches an answer signal sent after the authentication signal, which the checks
    // would otherwise miss.
    QTest::qWait(50);
    QCOMPARE(servers.size(), 0);
    QCOMPARE(profiles.size(), 0);
    // Unlike signOut(), an end imposed by the service sends no logout request.
    QCOMPARE(service->count("logout"), 0);
}

void AccountGameRequestsTest::dropsRepliesOfAnEndedSession()
{
    // The 200 ms delay leaves time to sign out between the arrival of the requests and their
    // replies; the later pauses of 350 ms outlast it.
    service->setAnswer("servers", Answer::json({{"servers", twoServers}}).delayed(200));
    service->setAnswer("game-profile", Answer::json({{"profile", "[Interface]"}}).delayed(200));
    QSignalSpy servers(session.get(), &AccountSession::gameServersReceived);
    QSignalSpy profiles(session.get(), &AccountSession::gameProfileReceived);

    // Replies of the first session arrive after sign-out; a refusal among them changes
    // nothing either.
    session->fetchGameServers(1);
    session->fetchGameProfile(2, QStringLiteral("fra-1-a"), false, {});
    // Signing out before the requests have reached the service would test unsent requests, not
    // late replies.
    QVERIFY(waitForRequests(*service, "servers"));
    QVERIFY(waitForRequests(*service, "game-profile"));
    session->signOut();
    QTest::qWait(350);
    QCOMPARE(servers.size(), 0);
    QCOMPARE(profiles.size(), 0);

    // ... and after a new sign-in.
    QVERIFY(signIn(*session, *service));
    service->setAnswer("servers", Answer::json({}, 401).delayed(200));
    session->fetchGameServers(3);
    // Waits for a second request because the record still holds the one from the first session.
    QVERIFY(waitForRequests(*service, "servers", 2));
    session->signOut();
    QVERIFY(signIn(*session, *service, QStringLiteral("next")));
    QTest::qWait(350);
    QCOMPARE(servers.size(), 0);
    // The 401 belonged to the session before this one, so it must neither sign the new user out
    // nor leave a message.
    QVERIFY(session->authenticated());
    QVERIFY(session->message().isEmpty());
}

// Two profile requests are open at once and their replies come in reverse order. Only the id tells
// a receiver which reply belongs to which request, so id and profile are checked as a pair.
void AccountGameRequestsTest::answersEachRequestWithItsOwnId()
{
    // Chooses the reply from the request's own body: "slow" is held back for 300 ms and "fast" not
    // at all, so request 11 is answered before request 10.
    service->setResponder("game-profile", [](const FakeAccountService::Request &request) {
        const QString server = request.json().value("server").toString();
        return Answer::json({{"profile", "profile of " + server}})
            .delayed(server == QLatin1String("slow") ? 300 : 0);
    });
    QSignalSpy answers(session.get(), &AccountSession::gameProfileReceived);
    session->fetchGameProfile(10, QStringLiteral("slow"), false, {});
    session->fetchGameProfile(11, QStringLiteral("fast"), false, {});
    // A single wait() on the spy would return after the first answer, so the count is polled until
    // both are in.
    QTRY_COMPARE(answers.size(), 2);

    QCOMPARE(answers.at(0).at(0).toULongLong(), quint64(11));
    QCOMPARE(answers.at(0).at(2).toByteArray(), QByteArray("profile of fast"));
    QCOMPARE(answers.at(1).at(0).toULongLong(), quint64(10));
    QCOMPARE(answers.at(1).at(2).toByteArray(), QByteArray("profile of slow"));
}

// A core application is enough, as nothing here needs a GUI. The .moc file is included because the
// class with Q_OBJECT is defined in this source and not in a header.
QTEST_GUILESS_MAIN(AccountGameRequestsTest)
#include "AccountGameRequestsTest.moc"
