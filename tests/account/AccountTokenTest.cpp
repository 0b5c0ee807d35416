#include "account/AccountSession.h"
#include "app/Startup.h"
#include "provider/ClientProvider.h"
#include "support/FakeAccountService.h"
#include "support/TestEnvironment.h"

#include <QDirIterator>
#include <QGuiApplication>
#include <QJsonArray>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using Answer = FakeAccountService::Answer;

// The session token lives in memory only. A child copy of this program signs in, uses the
// session the way the client does, signs out and fails a sign-in once (the one warning the
// client writes); this test then searches everything the child wrote to its standard output
// and error, and the settings store, for the token.
class AccountTokenTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void tokenNeverLeavesMemory();
};

namespace {

constexpr char childVariable[] = "TOVRIN_TOKEN_TEST_CHILD";

QByteArray randomToken()
{
    static const QByteArray alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    QByteArray token;
    for (int i = 0; i < 43; ++i)
        token += alphabet.at(QRandomGenerator::global()->bounded(int(alphabet.size())));
    return token;
}

bool waitUntil(const std::function<bool()> &condition)
{
    return QTest::qWaitFor(condition, 5000);
}

// The child: everything a session does with its token, printed state included.
int runChild()
{
    TestEnvironment::isolateSettings();
    ClientProvider provider;
    AccountSession account;
    Startup::connectClient(provider, account);
    provider.savePreferences(false, 100);

    account.signIn(QStringLiteral("player"), QStringLiteral("secret"));
    if (!waitUntil([&] { return account.authenticated(); }))
        return 2;
    account.refreshSubscription();
    account.fetchGameProfile(1, QStringLiteral("fra-1"), false, {QStringLiteral("cs2")});
    QObject::connect(&account, &AccountSession::gameProfileReceived, &account,
                     [](quint64, bool, const QByteArray &profile, const QString &error) {
                         std::printf("profile %s error %s\n", profile.constData(),
                                     qPrintable(error));
                     });
    QTest::qWait(300);
    std::printf("signed in as %s (%s)\n", qPrintable(account.username()),
                qPrintable(account.displayName()));
    qDebug() << "account" << account.username() << account.subscription();
    account.signOut();
    QTest::qWait(200);

    // The second sign-in loses its connection: the client's transport warning.
    account.signIn(QStringLiteral("player"), QStringLiteral("secret"));
    if (!waitUntil([&] { return !account.busy(); }))
        return 3;
    std::printf("message %s\n", qPrintable(account.message()));
    std::fflush(stdout);
    return 0;
}

QStringList filesUnder(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

} // namespace

void AccountTokenTest::initTestCase()
{
    TestEnvironment::isolateSettings();
}

void AccountTokenTest::tokenNeverLeavesMemory()
{
    const QByteArray token = randomToken();
    FakeAccountService service;
    // The first sign-in succeeds, every later one loses its connection.
    service.setResponder("login", [&](const FakeAccountService::Request &) {
        return service.count("login") == 1
                   ? Answer::json(FakeAccountService::signInReply("player", token))
                   : Answer::closed();
    });
    service.setAnswer("me", Answer::json({{"username", "player"},
                                          {"display_name", "Player"},
                                          {"subscription", QJsonObject{{"name", "Gold"}}}}));
    service.setAnswer("servers", Answer::json({{"servers", QJsonArray()}}));
    service.setAnswer("game-profile", Answer::json({{"profile", "[Interface]"}}));
    service.setAnswer("logout", Answer::json({}));

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(childVariable, QStringLiteral("1"));
    environment.insert(QStringLiteral("TOVRIN_API_ORIGIN"), service.origin());
    // A home of its own: the child's settings store and every other file it writes there.
    QTemporaryDir home;
    QVERIFY(home.isValid());
    environment.insert(QStringLiteral("HOME"), home.path());
    // Let every logging category of the program and of Qt speak.
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=true"));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(child.state() == QProcess::NotRunning, 20000);
    const QByteArray output = child.readAllStandardOutput();
    const QByteArray errors = child.readAllStandardError();
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QVERIFY2(child.exitCode() == 0, errors.constData());

    // The token did travel, so its absence below means something.
    QCOMPARE(service.last("logout").header("Authorization"), "Bearer " + token);
    QVERIFY(output.contains("signed in as player (Player)"));
    QVERIFY(errors.contains("Account service transport error"));

    QVERIFY2(!output.contains(token), "the token was written to standard output");
    QVERIFY2(!errors.contains(token), "the token was written to standard error");

    const QStringList files = filesUnder(home.path());
    const QString store = home.filePath(QStringLiteral(".qttest/config/Tovrin/Tovrin.conf"));
    QVERIFY2(files.contains(store), qPrintable(files.join(' ')));
    QSettings settings(store, QSettings::IniFormat);
    QVERIFY(!settings.allKeys().isEmpty());
    for (const QString &key : settings.allKeys())
        QVERIFY(!settings.value(key).toString().toLatin1().contains(token));
    for (const QString &path : files) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY2(!file.readAll().contains(token), qPrintable(path));
    }
}

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(childVariable))
        return runChild();
    AccountTokenTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "AccountTokenTest.moc"
