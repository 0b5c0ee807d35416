/*
 * Checks how an AccountSession gets signed in: which origins it accepts, what it sends, how it
 * reads the login reply and how it guards its connections. The tests point a session at a fake
 * service on this machine, or at a port where nothing listens, call signIn() and watch busy(),
 * message() and the signals. busy() turns true as the request starts and false once its outcome is
 * settled, so most tests poll it before looking at the result. Replies that are redirected,
 * stalled, endless or too large must all end in a failed sign-in. Other tests pin the interface
 * seen through Qt's meta-object system.
 */
#include "account/AccountFixture.h"
#include "account/AccountMessages.h"
#include "support/TestEnvironment.h"
#include "support/UrlCatcher.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QMetaProperty>
#include <QNetworkProxy>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

using namespace AccountFixture;
using Answer = FakeAccountService::Answer;

class AccountSignInTest : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls initTestCase() once before the first test and init() before every test and
    // table row, so each starts with a service that has recorded nothing.
    void initTestCase();
    void init();

    void publishesItsInterfaceInOrder();
    void acceptsOnlySafeOrigins_data();
    void acceptsOnlySafeOrigins();
    void defaultOriginIsHttps();
    void openPlansOpensThePlansPage();

    void sendsTheLoginRequest();
    void authorizesOnlyWhileSignedIn();
    void emitsSignInSignalsInOrder();
    void handlesLoginReplies_data();
    void handlesLoginReplies();
    void warnsOnlyWhenAnHttpServiceIsUnreachable();
    void checksTheFormBeforeSending_data();
    void checksTheFormBeforeSending();
    void ignoresSignInWhileBusyOrSignedIn();

    void doesNotFollowRedirects();
    void abortsAStalledTransfer();
    void abortsAnOversizedOrEndlessReply_data();
    void abortsAnOversizedOrEndlessReply();
    void bypassesTheProxyForLoopback();

private:
    std::unique_ptr<FakeAccountService> service;
};

namespace {

// An undefined user name leaves the key out altogether, which is how a row asks for a reply
// without one. A value of another type is inserted as it is.
QJsonObject reply(const QByteArray &token, const QJsonValue &username)
{
    QJsonObject object{{QStringLiteral("token"), QString::fromLatin1(token)}};
    if (!username.isUndefined())
        object.insert(QStringLiteral("username"), username);
    return object;
}

// A port on 127.0.0.1 where nothing listens.
quint16 closedPort()
{
    // Port 0 lets the system choose a free port. The server closes when it goes out of scope on
    // return, and the number is then used for connections meant to fail.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

} // namespace

void AccountSignInTest::initTestCase()
{
    TestEnvironment::isolateSettings();
}

void AccountSignInTest::init()
{
    service = std::make_unique<FakeAccountService>();
}

// Pins names, parameter types and order of what the class publishes, so a renamed, added or moved
// member fails here and the lists must change with it. Signals come before the other methods, as
// moc writes them first.
void AccountSignInTest::publishesItsInterfaceInOrder()
{
    const QMetaObject &meta = AccountSession::staticMetaObject;
    QStringList methods;
    // Starting at the offset leaves out the methods inherited from QObject.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
        methods << QString::fromLatin1(meta.method(i).methodSignature());
    QCOMPARE(methods, QStringList({"changed()", "authenticationChanged(bool)",
                                   "gameServersReceived(qulonglong,QVariantList,QString)",
                                   "gameProfileReceived(qulonglong,bool,QByteArray,QString)",
                                   "renewalUnanswered(qulonglong,QString)", "refreshSubscription()",
                                   "openPlans()", "signIn(QString,QString)", "openWebsite()",
                                   "openRegistration()", "signOut()"}));

    QStringList properties;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        // Properties can only be read, and all share the one signal "changed", so whoever listens
        // to it misses no update.
        QVERIFY(!property.isWritable());
        QCOMPARE(property.notifySignal().name(), QByteArray("changed"));
        properties << QString::fromLatin1(property.name());
    }
    QCOMPARE(properties,
             QStringList({"authenticated", "busy", "waitingForBrowser", "username", "displayName",
                          "message", "subscription", "subscriptionKnown", "refreshFailed"}));
}

// Accepted are https with a host, and plain http only for the three usual ways of naming this
// machine. Anything beyond scheme, host and port is refused, except a single trailing slash.
void AccountSignInTest::acceptsOnlySafeOrigins_data()
{
    QTest::addColumn<QString>("origin");
    QTest::addColumn<bool>("accepted");

    // Nothing listens on this port, so the login that an accepted origin sends goes nowhere. Only
    // whether it was started is of interest.
    const QString port = QString::number(closedPort());
    QTest::newRow("http on 127.0.0.1") << "http://127.0.0.1:" + port << true;
    QTest::newRow("http on 127.0.0.1 with /") << "http://127.0.0.1:" + port + "/" << true;
    QTest::newRow("http on localhost") << "http://localhost:" + port << true;
    QTest::newRow("http on ::1") << "http://[::1]:" + port << true;
    QTest::newRow("https on an address") << "https://127.0.0.1:" + port << true;
    QTest::newRow("http on another host") << "http://192.0.2.10:" + port << false;
    // Also a loopback address, yet not one of the accepted spellings; the rule goes by those and
    // not by the whole range.
    QTest::newRow("http on 127.0.0.2") << "http://127.0.0.2:" + port << false;
    QTest::newRow("http on a name") << QStringLiteral("http://account.example") << false;
    QTest::newRow("other scheme") << "ftp://127.0.0.1:" + port << false;
    QTest::newRow("user info") << "https://user@127.0.0.1:" + port << false;
    QTest::newRow("password") << "https://user:pw@127.0.0.1:" + port << false;
    QTest::newRow("query") << "https://127.0.0.1:" + port + "/?next=1" << false;
    // QUrl tells an empty query from none at all, so a bare question mark is enough for a refusal.
    QTest::newRow("empty query") << "https://127.0.0.1:" + port + "/?" << false;
    QTest::newRow("fragment") << "https://127.0.0.1:" + port + "/#top" << false;
    QTest::newRow("path") << "https://127.0.0.1:" + port + "/api" << false;
    QTest::newRow("no host") << QStringLiteral("https:///") << false;
    QTest::newRow("relative") << QStringLiteral("127.0.0.1") << false;
    // The bracket is never closed, so this is no valid URL.
    QTest::newRow("garbage") << QStringLiteral("http://[::1") << false;
}

void AccountSignInTest::acceptsOnlySafeOrigins()
{
    QFETCH(QString, origin);
    QFETCH(bool, accepted);

    auto session = makeSession(origin);
    QSignalSpy changed(session.get(), &AccountSession::changed);
    session->signIn(QStringLiteral("player"), QStringLiteral("secret"));

    // Both outcomes are settled before signIn() returns, so no event loop has to run before the
    // checks.
    QCOMPARE(changed.size(), 1);
    // An accepted origin sends the login at once; a refused one explains why and sends nothing.
    QCOMPARE(session->busy(), accepted);
    QCOMPARE(session->message(), accepted ? QString() : AccountMessages::noOrigin);
}

// Watches the plans page being opened to learn the origin a session uses when none is passed to
// it. Unset and empty variable must lead to the same https address.
void AccountSignInTest::defaultOriginIsHttps()
{
    UrlCatcher catcher;
    // Catches the URL instead of starting a browser.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    qunsetenv("TOVRIN_API_ORIGIN");
    // Each state of the variable gets a newly built session, so nothing taken over from an earlier
    // one can hide a difference.
    AccountSession().openPlans();
    qputenv("TOVRIN_API_ORIGIN", ""); // set but empty counts as not set
    AccountSession().openPlans();
    // The handler points to the local catcher, so it has to be removed before that object goes out
    // of scope.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));

    QCOMPARE(catcher.opened.size(), 2);
    QCOMPARE(catcher.opened.last(), catcher.opened.first());
    QCOMPARE(catcher.opened.first().scheme(), QStringLiteral("https"));
    QVERIFY(!catcher.opened.first().host().isEmpty());
    QCOMPARE(catcher.opened.first().path(), QStringLiteral("/plans/"));
}

void AccountSignInTest::openPlansOpensThePlansPage()
{
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
    makeSession(service->origin())->openPlans();
    // With or without the trailing slash the result is the same address; joining the parts must
    // not give two slashes.
    makeSession(service->origin() + "/")->openPlans();
    // A refused origin opens nothing. Its scheme is http, so the catcher would have seen an
    // attempt, and two URLs are expected from three calls.
    makeSession(QStringLiteral("http://192.0.2.10"))->openPlans();
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));

    const QUrl plans(service->origin() + "/plans/");
    QCOMPARE(catcher.opened, QList<QUrl>({plans, plans}));
}

void AccountSignInTest::sendsTheLoginRequest()
{
    auto session = makeSession(service->origin());
    service->acceptSignIn(QStringLiteral("player"));
    // Blanks and a tab around the name, blanks around the password: only the name may lose them.
    session->signIn(QStringLiteral("  player\t"), QStringLiteral(" pass word "));
    QVERIFY(waitForRequests(*service, "login"));

    const auto request = service->last("login");
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.target, QByteArray("/api/desktop/login/"));
    QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
    QVERIFY(!request.hasHeader("Authorization"));
    // Compact JSON, the name trimmed and the password exactly as typed.
    QCOMPARE(request.body, QByteArray(R"({"password":" pass word ","username":"player"})"));
}

// Runs each kind of request that needs a session and compares method, path and headers, then
// repeats the calls signed out, where they must send nothing.
void AccountSignInTest::authorizesOnlyWhileSignedIn()
{
    auto session = makeSession(service->origin());
    // The token differs from the default one, so the header must come from this very sign-in.
    const QByteArray token = FakeAccountService::validToken('a');
    QVERIFY(signIn(*session, *service, QStringLiteral("player"), token));

    session->refreshSubscription();
    session->fetchGameServers(1);
    session->fetchGameProfile(2, QStringLiteral("node"), false, {QStringLiteral("cs2")});
    QVERIFY(waitForRequests(*service, "me"));
    QVERIFY(waitForRequests(*service, "servers"));
    QVERIFY(waitForRequests(*service, "game-profile"));
    session->signOut();
    // Waiting for the logout here also keeps it from arriving after the record is cleared and
    // spoiling the count of one below.
    QVERIFY(waitForRequests(*service, "logout"));

    const QList<QPair<QString, QByteArray>> expected{
        {"me", "GET"}, {"servers", "GET"}, {"game-profile", "POST"}, {"logout", "POST"}};
    for (const auto &[endpoint, method] : expected) {
        const auto request = service->last(endpoint);
        QCOMPARE(request.method, method);
        QCOMPARE(request.target, FakeAccountService::endpointPath(endpoint).toUtf8());
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(request.header("Authorization"), "Bearer " + token);
    }
    QCOMPARE(service->last("logout").body, QByteArray("{}"));

    // Signed out: nothing more is sent, and a new sign-in carries no old token.
    service->clearRequests();
    session->refreshSubscription();
    session->fetchGameServers(3);
    session->fetchGameProfile(4, QStringLiteral("node"), false, {});
    session->signOut();
    QVERIFY(signIn(*session, *service));
    // The one request is the new login; the four calls made while signed out added none.
    QCOMPARE(service->requests().size(), 1);
    QVERIFY(!service->last("login").hasHeader("Authorization"));
}

// The order is part of the contract: changed with busy set as the request starts, then
// authenticationChanged, then changed with busy cleared. A listener on the second signal already
// finds the user name in place.
void AccountSignInTest::emitsSignInSignalsInOrder()
{
    auto session = makeSession(service->origin());
    QJsonObject answer = FakeAccountService::signInReply(QStringLiteral("player"));
    answer.insert(QStringLiteral("display_name"), QStringLiteral("Player One"));
    answer.insert(QStringLiteral("subscription"),
                  QJsonObject{{QStringLiteral("name"), QStringLiteral("Gold")},
                              {QStringLiteral("status"), QStringLiteral("active")},
                              {QStringLiteral("quota_bytes"), 0}});
    service->setAnswer("login", Answer::json(answer));

    QStringList events;
    connect(session.get(), &AccountSession::changed, this,
            [&] { events << QStringLiteral("changed busy=%1").arg(session->busy()); });
    connect(session.get(), &AccountSession::authenticationChanged, this, [&](bool signedIn) {
        events << QStringLiteral("auth %1 %2").arg(signedIn).arg(session->username());
    });
    session->signIn(QStringLiteral("player"), QStringLiteral("secret"));
    QTRY_VERIFY(session->authenticated());

    QCOMPARE(events, QStringList({"changed busy=1", "auth 1 player", "changed busy=0"}));
    QCOMPARE(session->displayName(), QStringLiteral("Player One"));
    // A subscription in the login reply is taken over at once, without a refresh.
    QVERIFY(session->subscriptionKnown());
    QCOMPARE(session->subscription().value("name"), QVariant("Gold"));
    QCOMPARE(session->subscription().value("quota_bytes").toInt(), 0);
    QVERIFY(session->message().isEmpty());
    QVERIFY(!session->refreshFailed());
}

// Each row gives a login reply and the state expected after it. An empty message means success,
// and a failed row expects an empty display name. The last column tells whether the reply settled
// the subscription; if it did not, a later refresh has to.
void AccountSignInTest::handlesLoginReplies_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("displayName");
    QTest::addColumn<bool>("subscriptionKnown");

    const QByteArray token = FakeAccountService::validToken();
    const QString user = QStringLiteral("player");
    const QString failed = AccountMessages::loginFailed;
    QJsonObject ok = reply(token, user);

    QTest::newRow("43 characters") << Answer::json(ok) << true << "" << user << false;
    // A token must be exactly 43 characters long: one fewer or one more and the whole reply is
    // refused.
    QTest::newRow("42 characters")
        << Answer::json(reply(token.left(42), user)) << false << failed << "" << false;
    QTest::newRow("44 characters")
        << Answer::json(reply(token + "T", user)) << false << failed << "" << false;
    QTest::newRow("no username") << Answer::json(reply(token, QJsonValue::Undefined)) << false
                                 << failed << "" << false;
    QTest::newRow("empty username")
        << Answer::json(reply(token, "")) << false << failed << "" << false;
    QTest::newRow("username not a string")
        << Answer::json(reply(token, 7)) << false << failed << "" << false;

    // A copy of the good reply; later rows overwrite its display name and leave "ok" untouched.
    QJsonObject named = ok;
    named.insert("display_name", "Player One");
    QTest::newRow("display name") << Answer::json(named) << true << ""
                                  << "Player One" << false;
    // Names are cut for display; a reply too large as a whole is refused (below).
    const QString longName = QStringLiteral("نام").repeated(333333);
    // Three letters repeated 333333 times give 999999 characters, about 2 MB in UTF-8. That still
    // fits the reply limit, and the name is cut to 64 characters and an ellipsis.
    named.insert("display_name", longName);
    QTest::newRow("million-character display name")
        << Answer::json(named) << true << "" << longName.left(64) + QChar(0x2026) << false;
    named.insert("display_name", QString(20000000, QLatin1Char('n')));
    QTest::newRow("20 MB display name") << Answer::json(named) << false << failed << "" << false;
    // Null is a definite statement that there is no subscription, so it counts as known, while the
    // subscription itself stays empty.
    QJsonObject nullSubscription = ok;
    nullSubscription.insert("subscription", QJsonValue::Null);
    QTest::newRow("subscription null")
        << Answer::json(nullSubscription) << true << "" << user << true;
    // A value of the wrong type is ignored: the sign-in still succeeds, but the subscription stays
    // unknown.
    QJsonObject oddSubscription = ok;
    oddSubscription.insert("subscription", "gold");
    QTest::newRow("subscription a string")
        << Answer::json(oddSubscription) << true << "" << user << false;

    // The body is a good one in all three status rows, so the status alone decides. Only 401
    // blames the credentials; 403 and 500 give the general text.
    QTest::newRow("401") << Answer::json(ok, 401) << false << AccountMessages::wrongCredentials
                         << "" << false;
    QTest::newRow("403") << Answer::json(ok, 403) << false << failed << "" << false;
    QTest::newRow("500") << Answer::json(ok, 500) << false << failed << "" << false;
    QTest::newRow("not JSON") << Answer::raw("<html>") << false << failed << "" << false;
    QTest::newRow("empty body") << Answer::raw("") << false << failed << "" << false;
    QTest::newRow("redirect") << Answer::redirect("/elsewhere/") << false << failed << "" << false;
}

void AccountSignInTest::handlesLoginReplies()
{
    QFETCH(Answer, answer);
    QFETCH(bool, signedIn);
    QFETCH(QString, message);
    QFETCH(QString, displayName);
    QFETCH(bool, subscriptionKnown);

    auto session = makeSession(service->origin());
    QSignalSpy authentication(session.get(), &AccountSession::authenticationChanged);
    service->setAnswer("login", answer);
    session->signIn(QStringLiteral("player"), QStringLiteral("secret"));
    // The end of busy is the one sign that successful and failed rows have in common.
    QTRY_VERIFY(!session->busy());

    QCOMPARE(session->authenticated(), signedIn);
    QCOMPARE(authentication.size(), signedIn ? 1 : 0);
    QCOMPARE(session->message(), message);
    QCOMPARE(session->username(), signedIn ? QStringLiteral("player") : QString());
    QCOMPARE(session->displayName(), displayName);
    QCOMPARE(session->subscriptionKnown(), subscriptionKnown);
    QVERIFY(session->subscription().isEmpty());
}

void AccountSignInTest::warnsOnlyWhenAnHttpServiceIsUnreachable()
{
    // No HTTP status from an http origin: the one warning the program writes, and a hint.
    auto session = makeSession(service->origin());
    service->setAnswer("login", Answer::closed());
    // Besides keeping the warning out of the output, this makes the test fail if the warning does
    // not come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Account service transport error "
                                                          "RemoteHostClosedError \\S.*$"));
    session->signIn(QStringLiteral("player"), QStringLiteral("secret"));
    QTRY_VERIFY(!session->busy());
    QCOMPARE(session->message(), AccountMessages::serviceUnreachable);

    // The same from an https origin is an ordinary failure, and nothing is logged.
    QTest::failOnWarning(QRegularExpression(".*"));
    // Nothing answers on this port either. The ban on warnings set above stays in force until the
    // test function ends.
    auto secure = makeSession("https://127.0.0.1:" + QString::number(closedPort()));
    secure->signIn(QStringLiteral("player"), QStringLiteral("secret"));
    QTRY_VERIFY(!secure->busy());
    QCOMPARE(secure->message(), AccountMessages::loginFailed);

    // A failed sign-in over a message clears the message first.
    QSignalSpy changed(session.get(), &AccountSession::changed);
    service->setAnswer("login", Answer::raw("{}").delayed(200));
    session->signIn(QStringLiteral("player"), QStringLiteral("secret"));
    // Checked straight after the call, while the delayed reply is still to come: one signal both
    // clears the old text and announces the new attempt.
    QCOMPARE(changed.size(), 1);
    QVERIFY(session->message().isEmpty());
}

void AccountSignInTest::checksTheFormBeforeSending_data()
{
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");

    QTest::newRow("empty name") << ""
                                << "secret" << AccountMessages::missingFields;
    QTest::newRow("blank name") << " \t "
                                << "secret" << AccountMessages::missingFields;
    QTest::newRow("empty password") << "player"
                                    << "" << AccountMessages::missingFields;
    QTest::newRow("both empty") << ""
                                << "" << AccountMessages::missingFields;
    // Only the name is trimmed before the check. A password of blanks counts as filled in and is
    // sent as typed.
    QTest::newRow("blank password is sent") << "player"
                                            << "   "
                                            << "";
}

// An empty expected message means that the form passes and the login goes out. In both cases
// changed is sent once before signIn() returns.
void AccountSignInTest::checksTheFormBeforeSending()
{
    QFETCH(QString, username);
    QFETCH(QString, password);
    QFETCH(QString, message);

    auto session = makeSession(service->origin());
    service->acceptSignIn();
    QSignalSpy changed(session.get(), &AccountSession::changed);
    session->signIn(username, password);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(session->message(), message);

    if (message.isEmpty()) {
        QVERIFY(waitForRequests(*service, "login"));
        QCOMPARE(service->last("login").json().value("password").toString(), password);
    } else {
        // Gives a request sent by mistake time to arrive before the count is taken.
        QTest::qWait(50);
        QCOMPARE(service->requests().size(), 0);
    }
}

void AccountSignInTest::ignoresSignInWhileBusyOrSignedIn()
{
    auto session = makeSession(service->origin());
    service->setAnswer("login", Answer::json(FakeAccountService::signInReply()).delayed(200));
    session->signIn(QStringLiteral("player"), QStringLiteral("secret"));
    QVERIFY(session->busy());

    QSignalSpy changed(session.get(), &AccountSession::changed);
    session->signIn(QStringLiteral("other"), QStringLiteral("secret"));
    // An empty form would normally bring up missingFields. While a sign-in is running even that
    // must not happen, as it would put a message over the attempt under way.
    session->signIn(QStringLiteral(""), QStringLiteral(""));
    QCOMPARE(changed.size(), 0);
    QTRY_VERIFY(session->authenticated());
    QCOMPARE(service->count("login"), 1);

    // The successful sign-in itself has sent changed, so the spy is emptied before the second
    // round.
    changed.clear();
    session->signIn(QStringLiteral("other"), QStringLiteral("secret"));
    session->signIn(QStringLiteral(""), QStringLiteral(""));
    QTest::qWait(50);
    QCOMPARE(changed.size(), 0);
    QCOMPARE(service->count("login"), 1);
    QCOMPARE(session->username(), QStringLiteral("player"));
}

void AccountSignInTest::doesNotFollowRedirects()
{
    // A working service that would accept the login, so a redirect that was followed would show as
    // a successful sign-in or as a recorded request.
    FakeAccountService elsewhere;
    elsewhere.acceptSignIn();
    elsewhere.setAnswer("me", Answer::json(FakeAccountService::signInReply()));
    const QString target = elsewhere.origin() + FakeAccountService::endpointPath("login");

    auto session = makeSession(service->origin());
    service->setAnswer("login", Answer::redirect(target));
    session->signIn(QStringLiteral("player"), QStringLiteral("secret"));
    QTRY_VERIFY(!session->busy());
    QCOMPARE(session->message(), AccountMessages::loginFailed);
    QVERIFY(!session->authenticated());

    // Signed in, a redirected refresh fails and the token never reaches the other host.
    QVERIFY(signIn(*session, *service));
    service->setAnswer(
        "me", Answer::redirect(elsewhere.origin() + FakeAccountService::endpointPath("me")));
    session->refreshSubscription();
    QTRY_VERIFY(session->refreshFailed());
    // Time for a followed request to reach the other service before its record is found empty.
    QTest::qWait(100);
    QCOMPARE(elsewhere.requests().size(), 0);
}

// The service takes the login but stays silent for 5000 ms, while the transfer timeout is 150 ms.
// busy() must end within 3000 ms, before the reply could come, so only the timeout can have ended
// it. Since no status arrived, the outcome is the same as for a closed connection.
void AccountSignInTest::abortsAStalledTransfer()
{
    AccountSession::Timeouts timeouts;
    timeouts.transferMs = 150;
    auto session = makeSession(service->origin(), timeouts);
    service->setAnswer("login", Answer::json(FakeAccountService::signInReply()).delayed(5000));
    // Names no particular error, unlike the test above; any transport error will do here.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Account service transport error "));

    QElapsedTimer clock;
    clock.start();
    session->signIn(QStringLiteral("player"), QStringLiteral("secret"));
    QTRY_VERIFY_WITH_TIMEOUT(!session->busy(), 3000);
    QVERIFY(clock.elapsed() < 3000);
    QCOMPARE(session->message(), AccountMessages::serviceUnreachable);
    QVERIFY(!session->authenticated());
}

void AccountSignInTest::abortsAnOversizedOrEndlessReply_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<int>("requestMs");

    const qint64 gib = qint64(1) << 30;
    // The deadline of 30000 ms is longer than the 10000 ms the test waits, so in both 1 GiB rows
    // it must be the size that ends the transfer.
    QTest::newRow("1 GiB announced") << Answer::streamed(gib, true) << 30000;
    QTest::newRow("1 GiB streamed") << Answer::streamed(gib, false) << 30000;
    // Every byte restarts the transfer timeout; only the whole request's deadline ends it.
    const QByteArray body = QJsonDocument(FakeAccountService::signInReply()).toJson();
    // Small enough for the size limit, so the 300 ms deadline has to end it.
    QTest::newRow("dripped") << Answer::dripped(body, 20) << 300;
}

// Whatever ends the reply, the user must get an ordinary failed sign-in in good time. The final
// check allows 64 MiB of sent data, a sixteenth of the 1 GiB offered.
void AccountSignInTest::abortsAnOversizedOrEndlessReply()
{
    QFETCH(Answer, answer);
    QFETCH(int, requestMs);

    // Pins the default deadline; the 1 GiB rows pass the same value and so run under it.
    QCOMPARE(AccountSession::Timeouts().requestMs, 30000);
    AccountSession::Timeouts timeouts;
    timeouts.requestMs = requestMs;
    auto session = makeSession(service->origin(), timeouts);
    service->setAnswer("login", answer);
    session->signIn(QStringLiteral("player"), QStringLiteral("secret"));
    QTRY_VERIFY_WITH_TIMEOUT(!session->busy(), 10000);
    QVERIFY(!session->authenticated());
    // The origin is plain http, yet the text is not serviceUnreachable: the service did begin to
    // answer.
    QCOMPARE(session->message(), AccountMessages::loginFailed);
    // Aborted within the first few megabytes, not read to its end.
    QVERIFY2(service->streamedBytes() < 64 * 1024 * 1024,
             qPrintable(QString::number(service->streamedBytes())));
}

void AccountSignInTest::bypassesTheProxyForLoopback()
{
    // A proxy where nothing listens: any request through it would fail.
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), closedPort()));
    // Uses the name instead of the address in the service's own origin, so the bypass is shown to
    // hold for a host given by name.
    auto session = makeSession("http://localhost:" + QString::number(service->port()));
    // The result is kept and checked only after the proxy is reset. A failing QVERIFY returns from
    // the function at once, and the application-wide proxy would then stay set for whatever runs
    // next.
    const bool signedIn = signIn(*session, *service);
    QNetworkProxy::setApplicationProxy(QNetworkProxy::DefaultProxy);
    QVERIFY(signedIn);
}

// Needs more than a core application, unlike the other two test programs, because QDesktopServices
// belongs to Qt GUI.
QTEST_MAIN(AccountSignInTest)
#include "AccountSignInTest.moc"
