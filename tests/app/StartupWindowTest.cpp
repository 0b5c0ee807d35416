// Start-up's two window connections: link activations and sign-ins bring the main window
// forward, and a link's launch id starts the browser sign-in.
#include "account/AccountSession.h"
#include "app/DesktopLink.h"
#include "app/Startup.h"
#include "support/FakeAccountService.h"
#include "support/TestEnvironment.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

namespace {

const QString launchId =
    QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");

} // namespace

class StartupWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestEnvironment::isolateSettings(); }
    void init();
    void cleanup();
    void activationBringsTheWindowForward();
    void launchIdStartsTheBrowserSignIn();
    void linkWhileSignedInOnlyBringsTheWindowForward();
    void onlyASignInBringsTheWindowForward_data();
    void onlyASignInBringsTheWindowForward();

private:
    std::unique_ptr<FakeAccountService> service;
    std::unique_ptr<AccountSession> account;
    std::unique_ptr<QWindow> window;
    std::unique_ptr<QWindow> other;
    std::unique_ptr<DesktopLink> link;
};

// Gives each test a new service, session, pair of windows and link. The service comes first
// because its origin has to be in the environment before the session is built, and connectWindow
// comes last because it takes the window, link and session by reference.
void StartupWindowTest::init()
{
    service = std::make_unique<FakeAccountService>();
    service->setAnswer(QStringLiteral("link"), FakeAccountService::Answer::json({}));
    qputenv("TOVRIN_API_ORIGIN", service->origin().toUtf8());
    account = std::make_unique<AccountSession>();
    window = std::make_unique<QWindow>();
    window->resize(930, 569);
    other = std::make_unique<QWindow>();
    other->resize(200, 100);
    link = std::make_unique<DesktopLink>();
    Startup::connectWindow(*window, *link, *account);
}

// Takes the objects down by hand, with the session before the service it talks to. Left to the
// assignments in the next init, the old service would be replaced while the old session was still
// alive.
void StartupWindowTest::cleanup()
{
    link.reset();
    other.reset();
    window.reset();
    account.reset();
    service.reset();
}

void StartupWindowTest::activationBringsTheWindowForward()
{
    // The second window takes the focus first, so the later focus check cannot pass just because
    // the main window had it all along.
    window->showMinimized();
    other->show();
    other->requestActivate();
    QVERIFY(QTest::qWaitFor([this] { return QGuiApplication::focusWindow() == other.get(); }));
    QCOMPARE(window->visibility(), QWindow::Minimized);

    emit link->activated(QString());
    QCOMPARE(window->visibility(), QWindow::Windowed);
    QVERIFY(QTest::qWaitFor([this] { return QGuiApplication::focusWindow() == window.get(); }));
    // A request that must not come gives nothing to wait for, so a wrongly started sign-in gets
    // 100 ms to reach the service before the count is read.
    QTest::qWait(100);
    QVERIFY(!account->waitingForBrowser());
    QCOMPARE(service->count(QStringLiteral("link")), 0);
}

void StartupWindowTest::launchIdStartsTheBrowserSignIn()
{
    window->showMinimized();
    emit link->activated(launchId);
    QCOMPARE(window->visibility(), QWindow::Windowed);
    // The session has to be waiting as soon as the signal returns, while its request reaches the
    // service later and needs the event loop.
    QVERIFY(account->waitingForBrowser());
    QVERIFY(QTest::qWaitFor([this] { return service->count(QStringLiteral("link")) == 1; }));
    QCOMPARE(service->last(QStringLiteral("link")).json().value("launch").toString(), launchId);
}

// A page that opens a link with a launch of its own account must not switch a signed-in
// client to that account.
void StartupWindowTest::linkWhileSignedInOnlyBringsTheWindowForward()
{
    service->acceptSignIn(QStringLiteral("player"));
    account->signIn(QStringLiteral("player"), QStringLiteral("secret"));
    QTRY_VERIFY(account->authenticated());
    // From here the service would sign in page-owner, so a sign-in started by the link would show
    // up as a changed user name below.
    service->acceptSignIn(QStringLiteral("page-owner"));
    // Created after the first sign-in, so it counts only changes that come from the link.
    QSignalSpy authentication(account.get(), &AccountSession::authenticationChanged);
    window->showMinimized();

    emit link->activated(launchId);
    QCOMPARE(window->visibility(), QWindow::Windowed);
    QVERIFY(!account->waitingForBrowser());
    // A browser sign-in would be listening by now; a link request sent with it would have
    // arrived by the time a later refresh has.
    account->refreshSubscription();
    QTRY_COMPARE(service->count(QStringLiteral("me")), 1);
    QCOMPARE(service->count(QStringLiteral("link")), 0);
    QCOMPARE(service->count(QStringLiteral("logout")), 0);
    QVERIFY(account->authenticated());
    QCOMPARE(account->username(), QStringLiteral("player"));
    QCOMPARE(authentication.size(), 0);
}

void StartupWindowTest::onlyASignInBringsTheWindowForward_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::newRow("sign-in") << true;
    QTest::newRow("sign-out") << false;
}

void StartupWindowTest::onlyASignInBringsTheWindowForward()
{
    QFETCH(bool, signedIn);
    window->showMinimized();
    // The signal is emitted by hand, without a real sign-in or sign-out, so the window can react
    // to nothing but the flag it carries. A sign-out has to leave the window minimized.
    emit account->authenticationChanged(signedIn);
    QCOMPARE(window->visibility(), signedIn ? QWindow::Windowed : QWindow::Minimized);
}

QTEST_MAIN(StartupWindowTest)
#include "StartupWindowTest.moc"
