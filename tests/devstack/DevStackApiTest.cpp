// The development stack's account API and web pages, through the client's own AccountSession
// against a tovrin-devstack child process: the shapes the client reads, the grant and its
// renewal (a real profile for a real node), tokens, the browser sign-in with the stack's
// authorize form, and configuration errors that name the field.
#include "account/AccountSession.h"
#include "policy/TunnelPolicy.h"
#include "support/DevStackProcess.h"
#include "support/TestEnvironment.h"
#include "support/UrlCatcher.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include <memory>

namespace {

// One node with two routes, used by all tests here but the ones for bad configurations. It
// excludes "custom", which the grant test relies on when it asks for an entry of the user's own.
const QByteArray oneNode = DevStackProcess::config({QStringLiteral(
    R"({"id":"n1","name":"Node 1","delayMs":1,"excludedGames":["custom"],)"
    R"("routes":[{"id":"n1-a","name":"A"},{"id":"n1-b","name":"B","delayMs":3}]})")});

// Runs the event loop until the reply is finished, for at most 5 seconds. The spy is connected
// before isFinished is asked, so the signal cannot slip in between. The same pointer comes back
// even after a timeout, and the caller owns it, which is why the calls here wrap it in a
// unique_ptr.
QNetworkReply *waitFor(QNetworkReply *reply)
{
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!reply->isFinished())
        finished.wait(5000);
    return reply;
}

// Gives 0 when the reply has no HTTP status, as after a refused connection or a wait that timed
// out, so such a reply fails any comparison with a real code.
int statusOf(QNetworkReply *reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

} // namespace

class DevStackApiTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestEnvironment::isolateSettings(); }
    void init();
    void cleanup();

    void signInGivesTheAccountAndItsSubscription();
    void serverListCarriesNodesAndRoutes();
    void grantIsAUsableProfileAndRenewalsCountUsage();
    void badOrSignedOutTokensGet401();
    void anOutageAnswers503UntilItEnds();
    void browserSignInThroughTheAuthorizeForm();
    void aSecondRegistrationEndsTheLaunch_data();
    void aSecondRegistrationEndsTheLaunch();
    void badConfigurationNamesTheField_data();
    void badConfigurationNamesTheField();

private:
    bool signIn();

    std::unique_ptr<DevStackProcess> stack;
    std::unique_ptr<AccountSession> session;
    QNetworkAccessManager network;
};

// Starts a new stack process for each test, so usage counts, grants and the request log begin
// afresh. The origin is known only once the stack runs, and it must be in the environment before
// the session is built.
void DevStackApiTest::init()
{
    stack = std::make_unique<DevStackProcess>();
    QVERIFY2(stack->start(oneNode), qPrintable(stack->errors()));
    qputenv("TOVRIN_API_ORIGIN", stack->origin().toUtf8());
    session = std::make_unique<AccountSession>();
}

// The session goes first, so that it does not outlive the server it talks to.
void DevStackApiTest::cleanup()
{
    session.reset();
    stack.reset();
    qunsetenv("TOVRIN_API_ORIGIN");
}

// Returns the outcome instead of checking it here: a QVERIFY inside a helper leaves only the
// helper, and the calling test would run on. Callers therefore write QVERIFY(signIn()).
bool DevStackApiTest::signIn()
{
    session->signIn(QStringLiteral("player"), QStringLiteral("secret"));
    return QTest::qWaitFor([this] { return session->authenticated(); }, 5000);
}

void DevStackApiTest::signInGivesTheAccountAndItsSubscription()
{
    session->signIn(QStringLiteral("player"), QStringLiteral("wrong"));
    // Waits on busy, since authenticated is false before the answer as well as after a refusal and
    // would prove nothing.
    QTRY_VERIFY(!session->busy());
    QVERIFY(!session->authenticated());
    QCOMPARE(session->message(),
             QStringLiteral("نام کاربری یا رمز عبور اشتباه است، یا حساب غیرفعال است."));

    QVERIFY(signIn());
    QCOMPARE(session->username(), QStringLiteral("player"));
    QVERIFY(session->subscriptionKnown());
    const QVariantMap subscription = session->subscription();
    QCOMPARE(subscription.value(QStringLiteral("status")).toString(), QStringLiteral("active"));
    // 1000 bytes is where usage starts; the tests for renewals and outages count from this figure.
    QCOMPARE(subscription.value(QStringLiteral("used_bytes")).toLongLong(), 1000);
    QCOMPARE(subscription.value(QStringLiteral("quota_bytes")).toLongLong(), 5000000000LL);
}

void DevStackApiTest::serverListCarriesNodesAndRoutes()
{
    QVERIFY(signIn());
    QSignalSpy answers(session.get(), &AccountSession::gameServersReceived);
    // The number is the caller's own and comes back as the first argument of the answer, so an
    // answer can be matched to its request. The second argument is the list and the third an error
    // text, empty on success.
    session->fetchGameServers(7);
    QVERIFY(answers.wait(5000));
    QCOMPARE(answers.first().at(0).toULongLong(), 7u);
    QCOMPARE(answers.first().at(2).toString(), QString());
    const QVariantList servers = answers.first().at(1).toList();
    QCOMPARE(servers.size(), 1);
    const QVariantMap node = servers.first().toMap();
    QCOMPARE(node.value(QStringLiteral("id")).toString(), QStringLiteral("n1"));
    QCOMPARE(node.value(QStringLiteral("region")).toString(), QStringLiteral("r"));
    QCOMPARE(node.value(QStringLiteral("excluded_games")).toStringList(),
             QStringList{QStringLiteral("custom")});
    const QVariantList routes = node.value(QStringLiteral("routes")).toList();
    QCOMPARE(routes.size(), 2);
    QCOMPARE(routes.at(1).toMap().value(QStringLiteral("id")).toString(), QStringLiteral("n1-b"));
}

// Five requests whose order matters: two that must be refused, two grants and one renewal. The
// third argument of fetchGameProfile tells a renewal (true) from a new grant (false). In the
// answers, argument 2 is the profile and argument 3 the error text.
void DevStackApiTest::grantIsAUsableProfileAndRenewalsCountUsage()
{
    QVERIFY(signIn());
    QSignalSpy answers(session.get(), &AccountSession::gameProfileReceived);

    // A node that does not carry the user's own entries refuses them.
    session->fetchGameProfile(1, QStringLiteral("n1-b"), false, {QStringLiteral("local:x")});
    QVERIFY(answers.wait(5000));
    QVERIFY(answers.last().at(2).toByteArray().isEmpty());
    QCOMPARE(answers.last().at(3).toString(),
             QStringLiteral("این سرور بازی انتخاب‌شده را "
                            "پشتیبانی نمی‌کند."));

    // A renewal before any grant is refused.
    session->fetchGameProfile(2, QStringLiteral("n1-b"), true, {QStringLiteral("cs2")});
    QVERIFY(answers.wait(5000));
    QVERIFY(!answers.last().at(3).toString().isEmpty());

    session->fetchGameProfile(3, QStringLiteral("n1-b"), false, {QStringLiteral("cs2")});
    QVERIFY(answers.wait(5000));
    QCOMPARE(answers.last().at(3).toString(), QString());
    const QByteArray profile = answers.last().at(2).toByteArray();
    TunnelPolicy::Profile parsed;
    // parseProfile returns an error text, so an empty string means that the profile was accepted
    // and parsed is filled in.
    QCOMPARE(TunnelPolicy::parseProfile(profile, parsed), QString());
    QVERIFY(parsed.endpoint.startsWith("127.0.0.1:"));

    // Each grant is a fresh client key.
    session->fetchGameProfile(4, QStringLiteral("n1-b"), false, {QStringLiteral("cs2")});
    QVERIFY(answers.wait(5000));
    TunnelPolicy::Profile second;
    QCOMPARE(TunnelPolicy::parseProfile(answers.last().at(2).toByteArray(), second), QString());
    QVERIFY(second.privateKey != parsed.privateKey);
    // The public key and endpoint belong to the node, so they stay the same from one grant to the
    // next while the private key changes.
    QCOMPARE(second.publicKey, parsed.publicKey);
    QCOMPARE(second.endpoint, parsed.endpoint);

    // A successful renewal brings neither an error nor a profile. An empty profile alone is thus
    // no sign of refusal; the error text decides.
    session->fetchGameProfile(5, QStringLiteral("n1-b"), true, {QStringLiteral("cs2")});
    QVERIFY(answers.wait(5000));
    QCOMPARE(answers.last().at(3).toString(), QString());
    QVERIFY(answers.last().at(2).toByteArray().isEmpty());

    // The renewal counted as use of the subscription.
    session->refreshSubscription();
    // One renewal adds 4096 bytes to the 1000 at the start, giving 5096. Had the refused renewal
    // counted too, the figure would be 9192, and the two grants add nothing either.
    QTRY_COMPARE(session->subscription().value(QStringLiteral("used_bytes")).toLongLong(),
                 1000 + 4096);
}

void DevStackApiTest::badOrSignedOutTokensGet401()
{
    // Builds the request by hand, because the session would send its own token and not one chosen
    // here. The reply is deleted when the lambda returns, so only the status leaves it.
    const auto get = [this](const QByteArray &token) {
        QNetworkRequest request(QUrl(stack->origin() + QStringLiteral("/api/desktop/me/")));
        request.setRawHeader("Authorization", "Bearer " + token);
        std::unique_ptr<QNetworkReply> reply(waitFor(network.get(request)));
        return statusOf(reply.get());
    };
    QCOMPARE(get(QByteArray(43, 'A')), 401);
    QCOMPARE(get(QByteArray()), 401);

    QVERIFY(signIn());
    // The client's own session learns of a revoked token through the next refresh.
    QSignalSpy authentication(session.get(), &AccountSession::authenticationChanged);
    session->signOut();
    // The session reports the sign-out before signOut returns, without waiting for the server; the
    // log check after it then waits until the server has handled the logout.
    QCOMPARE(authentication.size(), 1);
    QTRY_VERIFY(
        stack->requestLog().last().contains(QLatin1String("POST /api/desktop/logout/ 200")));
    // The first entry in the log is the request with the made-up token, sent before anything else
    // in this test.
    QVERIFY(stack->requestLog().first().contains(QLatin1String("GET /api/desktop/me/ 401")));
}

void DevStackApiTest::anOutageAnswers503UntilItEnds()
{
    QVERIFY(signIn());
    QSignalSpy answers(session.get(), &AccountSession::gameProfileReceived);
    QSignalSpy unanswered(session.get(), &AccountSession::renewalUnanswered);
    session->fetchGameProfile(1, QStringLiteral("n1-b"), false, {QStringLiteral("cs2")});
    QVERIFY(answers.wait(5000));
    QCOMPARE(answers.last().at(3).toString(), QString());

    // A command with a bad number is answered with a text that repeats the word and starts no
    // outage.
    QCOMPARE(stack->command(QStringLiteral("outage soon")),
             QStringLiteral("outage takes a number of milliseconds: soon"));
    QCOMPARE(stack->command(QStringLiteral("outage 5000")), QStringLiteral("ok"));
    session->fetchGameProfile(2, QStringLiteral("n1-b"), true, {QStringLiteral("cs2")});
    // A 503 to a renewal arrives as renewalUnanswered and not as a refusal, so the count of
    // answers stays at the 1 from the first grant.
    QVERIFY(unanswered.wait(5000));
    QCOMPARE(answers.size(), 1);
    session->refreshSubscription();
    QTRY_VERIFY(session->refreshFailed());
    // The web pages stay up.
    std::unique_ptr<QNetworkReply> plans(
        waitFor(network.get(QNetworkRequest(QUrl(stack->origin() + QStringLiteral("/plans/"))))));
    QCOMPARE(statusOf(plans.get()), 200);

    // Once it is over the account answers again, and the renewal sent during the outage was
    // never handled: it did not count as use.
    QTRY_VERIFY_WITH_TIMEOUT((session->refreshSubscription(), !session->refreshFailed()), 20000);
    QCOMPARE(session->subscription().value(QStringLiteral("used_bytes")).toLongLong(), 1000);
    // The renewal works without a new grant, so the grant made before the outage has survived it.
    session->fetchGameProfile(3, QStringLiteral("n1-b"), true, {QStringLiteral("cs2")});
    QVERIFY(answers.wait(5000));
    QCOMPARE(answers.last().at(3).toString(), QString());
    // Exactly one 503 means that the session did not repeat the failed renewal by itself.
    QVERIFY(
        stack->requestLog().filter(QStringLiteral("POST /api/desktop/game-profile/ 503")).size() ==
        1);
}

void DevStackApiTest::browserSignInThroughTheAuthorizeForm()
{
    UrlCatcher pages;
    // Sends http addresses to the catcher instead of a real browser. The handler is removed right
    // after the call, because it points at a local object that dies with this test.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &pages, "open");
    session->openWebsite();
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QCOMPARE(pages.opened.size(), 1);
    const QUrl page = pages.opened.first();
    QCOMPARE(page.path(), QStringLiteral("/connect/authorize/"));

    // The page is a form that keeps the port and challenge, escaped.
    std::unique_ptr<QNetworkReply> form(waitFor(network.get(QNetworkRequest(page))));
    QCOMPARE(statusOf(form.get()), 200);
    const QByteArray html = form->readAll();
    // The port and challenge the session chose are in the page's own address, and the form has to
    // send both back.
    const QUrlQuery query(page);
    QVERIFY(html.contains("name=\"challenge\" value=\"" +
                          query.queryItemValue(QStringLiteral("challenge")).toLatin1() + "\""));

    // The browser submits the form; the stack sends it on to the client's loopback callback.
    QNetworkRequest submit(QUrl(stack->origin() + QStringLiteral("/connect/authorize/")));
    submit.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    // The redirect is not followed, so that its status and target can be checked before the
    // callback is called.
    submit.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                        QNetworkRequest::ManualRedirectPolicy);
    const QByteArray body =
        "username=player&password=secret&port=" +
        query.queryItemValue(QStringLiteral("port")).toLatin1() +
        "&challenge=" + query.queryItemValue(QStringLiteral("challenge")).toLatin1();
    std::unique_ptr<QNetworkReply> redirect(waitFor(network.post(submit, body)));
    QCOMPARE(statusOf(redirect.get()), 303);
    const QUrl callback(QString::fromLatin1(redirect->rawHeader("Location")));
    QCOMPARE(callback.host(), QStringLiteral("127.0.0.1"));
    QCOMPARE(callback.path(), QStringLiteral("/tovrin/return"));

    // Plays the browser's part in following the redirect. The session listens in this same
    // process, and it can answer because waitFor runs the event loop.
    std::unique_ptr<QNetworkReply> back(waitFor(network.get(QNetworkRequest(callback))));
    QCOMPARE(statusOf(back.get()), 200);
    // The callback is answered before the sign-in is complete, so this check has to wait.
    QTRY_VERIFY(session->authenticated());
    QCOMPARE(session->username(), QStringLiteral("player"));
}

void DevStackApiTest::aSecondRegistrationEndsTheLaunch_data()
{
    QTest::addColumn<int>("thief"); // 0: none, 1: registers after the client, 2: before it
    QTest::newRow("the client alone") << 0;
    QTest::newRow("another user after the client") << 1;
    QTest::newRow("another user before the client") << 2;
}

// The launch id of a link travels in the command line of the copy that hands it over, which
// every local user can read. Nobody can tell whose registration is the user's, so a second one
// ends the launch: neither the client nor the other user gets the browser. A launch that only
// the client registers signs it in.
void DevStackApiTest::aSecondRegistrationEndsTheLaunch()
{
    QFETCH(int, thief);
    QNetworkRequest form(QUrl(stack->origin() + QStringLiteral("/connect/link/")));
    form.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    std::unique_ptr<QNetworkReply> made(
        waitFor(network.post(form, "username=player&password=secret")));
    QCOMPARE(statusOf(made.get()), 200);
    static const QRegularExpression link(QStringLiteral("tovrin://open/([0-9a-f]{64})"));
    // captured gives an empty string when the page holds no link, which the next check catches.
    const QString launchId = link.match(QString::fromUtf8(made->readAll())).captured(1);
    QVERIFY(!launchId.isEmpty());

    // Stands for the later copy during its hand-over: a process with the link as an argument.
    QProcess laterCopy;
    // With "-" as its first argument cat reads standard input, so the process stays alive, with
    // the link in its command line, until its write channel is closed further down.
    laterCopy.start(QStringLiteral("/bin/cat"),
                    {QStringLiteral("-"), QStringLiteral("tovrin://open/") + launchId});
    QVERIFY(laterCopy.waitForStarted(5000));
    // Runs the helper program, which prints the launch id it read from the other process and then
    // the status its registration got. A failed QCOMPARE leaves only this lambda, so the calls are
    // followed by a look at currentTestFailed.
    const auto registerAsThief = [&](const QByteArray &status) {
        QProcess process;
        process.start(
            QCoreApplication::applicationDirPath() + QStringLiteral("/tovrin-link-thief"),
            {QStringLiteral("65534"), QString::number(laterCopy.processId()), stack->origin()});
        QVERIFY(process.waitForFinished(10000));
        const QList<QByteArray> said = process.readAllStandardOutput().split('\n');
        QCOMPARE(said.value(0), "read " + launchId.toLatin1());
        QCOMPARE(said.value(1), "status " + status);
    };
    // Searches the whole log and not just its last line, since other requests may have been logged
    // after the registration.
    const auto registered = [this](const char *status) {
        return stack->requestLog()
            .join(QLatin1Char('\n'))
            .contains(QLatin1String("POST /api/desktop/link/ ") + QLatin1String(status));
    };

    if (thief == 2) {
        registerAsThief("200");
        QVERIFY(!QTest::currentTestFailed());
    }
    session->beginBrowserLogin(launchId, false);
    // Waits until the client's registration is in the log. In case 1 this fixes the order: without
    // it the other user could come first, and the statuses would be swapped. In case 2 the client
    // is the second to register and gets the 409.
    QTRY_VERIFY(registered(thief == 2 ? "409" : "200"));
    if (thief == 1) {
        registerAsThief("409");
        QVERIFY(!QTest::currentTestFailed());
    }
    // End of input lets cat finish. Its exit code is not checked, because it goes on to open the
    // link as a file name and fails.
    laterCopy.closeWriteChannel();
    QVERIFY(laterCopy.waitForFinished(5000));

    QNetworkRequest next(
        QUrl(stack->origin() + QStringLiteral("/connect/link/continue/?launch=") + launchId));
    // As in the form test, the redirect is kept so that its status can be read: 303 for a launch
    // with one registration, 404 for one that has ended.
    next.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                      QNetworkRequest::ManualRedirectPolicy);
    std::unique_ptr<QNetworkReply> redirect(waitFor(network.get(next)));
    if (thief != 0) {
        // The launch is over: no code goes to anybody's port.
        QCOMPARE(statusOf(redirect.get()), 404);
        // This holds for case 2 alone. In case 1 the client's registration was accepted with a
        // 200, so its session may still be waiting, and the test asks only that it is not signed
        // in.
        if (thief == 2)
            QTRY_VERIFY(!session->waitingForBrowser()); // its own registration was refused
        QVERIFY(!session->authenticated());
        return;
    }
    QCOMPARE(statusOf(redirect.get()), 303);
    const QUrl callback(QString::fromLatin1(redirect->rawHeader("Location")));
    std::unique_ptr<QNetworkReply> back(waitFor(network.get(QNetworkRequest(callback))));
    QCOMPARE(statusOf(back.get()), 200);
    QTRY_VERIFY(session->authenticated());
    QCOMPARE(session->username(), QStringLiteral("player"));
}

void DevStackApiTest::badConfigurationNamesTheField_data()
{
    QTest::addColumn<QByteArray>("configuration");
    QTest::addColumn<QString>("named");
    // Builds a configuration with one node from a few extra fields. The text is put straight after
    // the name, so it must begin with a comma; the closing brace is added here.
    const auto node = [](const QString &fields) {
        return DevStackProcess::config(
            {QStringLiteral(R"({"id":"n1","name":"N")") + fields + QLatin1Char('}')});
    };
    QTest::newRow("not JSON") << QByteArray("{") << QStringLiteral("not JSON");
    QTest::newRow("no accounts") << QByteArray(R"({"regions":[]})")
                                 << QStringLiteral("\"accounts\"");
    QTest::newRow("delay out of range") << node(QStringLiteral(R"(,"delayMs":-1)"))
                                        << QStringLiteral("\"regions[0].nodes[0].delayMs\"");
    QTest::newRow("loss not a number") << node(QStringLiteral(R"(,"lossPercent":"x")"))
                                       << QStringLiteral("\"regions[0].nodes[0].lossPercent\"");
    QTest::newRow("silent not a flag") << node(QStringLiteral(R"(,"silent":1)"))
                                       << QStringLiteral("\"regions[0].nodes[0].silent\"");
    QTest::newRow("route without a name")
        << node(QStringLiteral(R"(,"routes":[{"id":"a"}])"))
        << QStringLiteral("\"regions[0].nodes[0].routes[0].name\"");
    // The route repeats the id of its own node, not of another route, so nodes and routes share
    // one set of ids.
    QTest::newRow("repeated id") << node(QStringLiteral(R"(,"routes":[{"id":"n1","name":"A"}])"))
                                 << QStringLiteral("\"regions[0].nodes[0].routes[0].id\" repeats");
}

// A refused configuration must end the process with exit code 2 before start succeeds. The error
// text is read after the exit, when it is complete, and must hold the path of the field, with list
// positions counted from 0.
void DevStackApiTest::badConfigurationNamesTheField()
{
    QFETCH(QByteArray, configuration);
    QFETCH(QString, named);
    DevStackProcess refused;
    QVERIFY(!refused.start(configuration));
    QCOMPARE(refused.waitForExit(), 2);
    const QString errors = refused.errors();
    QVERIFY2(errors.contains(named), qPrintable(errors));
}

QTEST_GUILESS_MAIN(DevStackApiTest)
#include "DevStackApiTest.moc"
