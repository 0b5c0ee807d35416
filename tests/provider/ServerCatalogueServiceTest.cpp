/*
 * Signs in, fetches and refreshes the server list over loopback HTTP, and checks what the provider
 * then publishes in its model. The provider asks for a list by signal, the session fetches it from
 * the fake service, and the answer returns to the provider by signal. Sign-in and sign-out reach
 * the provider the same way, through setAccount. The three objects are rebuilt for each test, and
 * the service has to come first because its origin goes into the environment before the other two
 * are built.
 */
#include "account/AccountSession.h"
#include "provider/ClientProvider.h"
#include "support/FakeAccountService.h"
#include "support/Fixtures.h"
#include "support/TestEnvironment.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using Answer = FakeAccountService::Answer;

namespace {

using Fixtures::offeredIds;

const QJsonArray twoNodes = Fixtures::twoNodes();

bool fetching(const ClientProvider &provider)
{
    return provider.model().value(QStringLiteral("fetching")).toBool();
}

} // namespace

// The provider and the account client wired as start-up wires them, against the fake account
// service over loopback HTTP.
class ServerCatalogueServiceTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void signInFetchesTheListOnce();
    void signOutWhileFetchingLeavesNoList();
    void failedRefreshKeepsTheList();

private:
    bool signIn(const QString &username = QStringLiteral("player"));

    QTemporaryDir home;
    std::unique_ptr<FakeAccountService> service;
    std::unique_ptr<AccountSession> session;
    std::unique_ptr<ClientProvider> provider;
};

void ServerCatalogueServiceTest::initTestCase()
{
    QVERIFY(home.isValid());
    // HOME becomes an empty folder and the Windows folders are unset, so games installed on this
    // machine cannot influence the provider.
    qputenv("HOME", QFile::encodeName(home.path()));
    qunsetenv("ProgramData");
    qunsetenv("LOCALAPPDATA");
    TestEnvironment::isolateSettings();
}

void ServerCatalogueServiceTest::init()
{
    TestEnvironment::clearSettings();
    service = std::make_unique<FakeAccountService>();
    qputenv("TOVRIN_API_ORIGIN", service->origin().toUtf8());
    provider = std::make_unique<ClientProvider>();
    session = std::make_unique<AccountSession>();
    connect(provider.get(), &ClientProvider::requestServers, session.get(),
            &AccountSession::fetchGameServers);
    connect(session.get(), &AccountSession::gameServersReceived, provider.get(),
            &ClientProvider::receiveServers);
    // The user name is read when the signal arrives, not when the connection is made. With the
    // provider as context, the connection ends when the provider is destroyed.
    connect(session.get(), &AccountSession::authenticationChanged, provider.get(),
            [this](bool signedIn) { provider->setAccount(signedIn, session->username()); });
}

void ServerCatalogueServiceTest::cleanup()
{
    // Taken down in the reverse order of init(), so the service outlives both objects that depend
    // on it.
    session.reset();
    provider.reset();
    service.reset();
}

bool ServerCatalogueServiceTest::signIn(const QString &username)
{
    service->acceptSignIn(username);
    session->signIn(username, QStringLiteral("secret"));
    // A refused sign-in also ends the busy state, so waiting for that alone would not prove
    // success.
    return QTest::qWaitFor([this] { return !session->busy(); }, 5000) && session->authenticated();
}

void ServerCatalogueServiceTest::signInFetchesTheListOnce()
{
    // The delay keeps the first request open while both refreshes are made. A count of 1
    // afterwards shows that they joined it.
    service->setAnswer("servers", Answer::json({{"servers", twoNodes}}).delayed(200));
    QVERIFY(signIn());
    QVERIFY(fetching(*provider));
    provider->refreshServers();
    provider->refreshServers();
    QTRY_VERIFY(!fetching(*provider));

    QCOMPARE(service->count("servers"), 1);
    QCOMPARE(offeredIds(*provider), (QStringList{"fra-1-a", "fra-1-b", "ist-1"}));
    QCOMPARE(provider->model().value(QStringLiteral("selectedServer")).toString(), "fra-1-a");
}

void ServerCatalogueServiceTest::signOutWhileFetchingLeavesNoList()
{
    service->setAnswer("servers", Answer::json({{"servers", twoNodes}}).delayed(300));
    QVERIFY(signIn());
    // The request must have reached the service before the sign-out, or there would be no late
    // answer to drop.
    QTRY_COMPARE(service->count("servers"), 1);
    session->signOut();
    QTRY_VERIFY(!session->authenticated());
    // Checked without waiting: fetching must have ended with the sign-out, not with the delayed
    // answer.
    QVERIFY(!fetching(*provider));

    QTest::qWait(500); // the delayed answer has come and gone
    QVERIFY(offeredIds(*provider).isEmpty());
    QCOMPARE(provider->model().value(QStringLiteral("signedIn")).toBool(), false);
}

// A failed request may still carry a list; the provider keeps the one it had.
void ServerCatalogueServiceTest::failedRefreshKeepsTheList()
{
    service->setAnswer("servers", Answer::json({{"servers", twoNodes}}));
    QVERIFY(signIn());
    QTRY_VERIFY(!fetching(*provider));
    // The default is fra-1-a, so ist-1 can only remain selected below if the choice survives the
    // failed refresh.
    provider->selectServer(QStringLiteral("ist-1"));

    // Status 500 comes with a list of the first node alone. If the provider took it, the offered
    // routes checked below would shrink.
    service->setAnswer("servers", Answer::json({{"servers", QJsonArray{twoNodes.at(0)}}}, 500));
    provider->refreshServers();
    QTRY_VERIFY(!fetching(*provider));

    QVERIFY(!provider->model().value(QStringLiteral("catalogError")).toString().isEmpty());
    QCOMPARE(offeredIds(*provider), (QStringList{"fra-1-a", "fra-1-b", "ist-1"}));
    QCOMPARE(provider->model().value(QStringLiteral("selectedServer")).toString(), "ist-1");
}

QTEST_GUILESS_MAIN(ServerCatalogueServiceTest)
#include "ServerCatalogueServiceTest.moc"
