/*
 * Checks how start-up joins the parts of the client: the objects QML sees by name, the path of a
 * sign-in from the account to the provider, the choice of the default font and the search for the
 * main window. These tests call the Startup functions directly on objects they build themselves.
 * The last one instead runs the built program as a child process and judges it by its error
 * output. Settings, environment variables and the application font belong to the whole process, so
 * what one test sets can still be there for the next.
 */
#include "app/Startup.h"
#include "account/AccountSession.h"
#include "app/MemoryRelease.h"
#include "app/PersianFormat.h"
#include "provider/ClientProvider.h"
#include "support/FakeAccountService.h"
#include "support/TestEnvironment.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QJsonArray>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

class StartupTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestEnvironment::isolateSettings(); }

    void publishesTheContextProperties();
    void providerFollowsEveryAuthenticationChange();
    void missingFontsKeepTheSystemDefault();
    void fontsBesideTheProgramBecomeTheDefault_data();
    void fontsBesideTheProgramBecomeTheDefault();
    void onlyAWindowRootIsAMainWindow();
    void programStartsWithoutQmlWarningsAndKeepsRunning();
};

void StartupTest::publishesTheContextProperties()
{
    ClientProvider provider;
    AccountSession account;
    QQmlApplicationEngine engine;
    Startup::publish(*engine.rootContext(), provider, account);

    const QQmlContext &context = *engine.rootContext();
    QCOMPARE(context.contextProperty("provider").value<QObject *>(), &provider);
    QCOMPARE(context.contextProperty("accountSession").value<QObject *>(), &account);
    QCOMPARE(context.contextProperty("appVersion").toString(), QStringLiteral(TOVRIN_VERSION));
    // Compared with the application font of this moment, so the check holds whatever font the
    // system or an earlier test has set.
    QCOMPARE(context.contextProperty("uiFontFamily").toString(), QGuiApplication::font().family());
    // A missing property gives an invalid variant and so a null pointer, which the cast passes on:
    // this checks both that the object is there and that it has the right type.
    QVERIFY(qobject_cast<PersianFormat *>(context.contextProperty("persian").value<QObject *>()));
    QVERIFY(
        qobject_cast<MemoryRelease *>(context.contextProperty("memoryRelease").value<QObject *>()));
}

void StartupTest::providerFollowsEveryAuthenticationChange()
{
    // The route remembered for "alice" shows that the provider got her name with the sign-in.
    const QByteArray aliceKey =
        QCryptographicHash::hash("alice", QCryptographicHash::Sha256).toHex();
    // The key is the hex SHA-256 of the user name, not the name itself. r2 is the second server in
    // the answer below, so a provider that merely took the first one would show r1.
    QSettings().setValue("gameServer/" + QString::fromLatin1(aliceKey), "r2");
    FakeAccountService service;
    service.acceptSignIn("alice");
    const QJsonArray servers{QJsonObject{{"id", "r1"}, {"name", "one"}},
                             QJsonObject{{"id", "r2"}, {"name", "two"}}};
    service.setAnswer("servers", FakeAccountService::Answer::json({{"servers", servers}}));
    service.setAnswer("logout", FakeAccountService::Answer::json({}));
    qputenv("TOVRIN_API_ORIGIN", service.origin().toUtf8());

    ClientProvider provider;
    AccountSession account;
    Startup::connectClient(provider, account);

    account.signIn("alice", "secret");
    QTRY_COMPARE(provider.model()["selectedServer"].toString(), QStringLiteral("r2"));
    QCOMPARE(provider.model()["signedIn"].toBool(), true);

    // The checks after this do not wait: the sign-out must have reached the provider by the time
    // signOut returns, whether or not the service has answered the logout.
    account.signOut();
    QCOMPARE(provider.model()["signedIn"].toBool(), false);
    QVERIFY(provider.model()["servers"].toList().isEmpty());
}

void StartupTest::missingFontsKeepTheSystemDefault()
{
    const QString before = QGuiApplication::font().family();
    QTemporaryDir empty;
    // loadFonts is given the directory with its closing slash, which QTemporaryDir::path leaves
    // out.
    Startup::loadFonts(empty.path() + QLatin1Char('/'));
    QCOMPARE(QGuiApplication::font().family(), before);
}

void StartupTest::fontsBesideTheProgramBecomeTheDefault_data()
{
    // Bundled file name -> the DejaVu face that stands in for it; each row's winner differs
    // from the row before, so a row cannot pass on what the last one set.
    QTest::addColumn<QVariantMap>("files");
    QTest::addColumn<QString>("family");
    QTest::newRow("IRANSansX") << QVariantMap{{"IRANSansX-Regular.ttf", "DejaVuSansMono.ttf"}}
                               << "DejaVu Sans Mono";
    QTest::newRow("the free face the Windows build ships")
        << QVariantMap{{"NotoSansArabicUI-Regular.ttf", "DejaVuSerif.ttf"}} << "DejaVu Serif";
    // With both files present the order of preference decides, so the family must be the one from
    // the IRANSansX file.
    QTest::newRow("IRANSansX before the free face")
        << QVariantMap{{"IRANSansX-Regular.ttf", "DejaVuSansMono.ttf"},
                       {"NotoSansArabicUI-Regular.ttf", "DejaVuSerif.ttf"}}
        << "DejaVu Sans Mono";
}

void StartupTest::fontsBesideTheProgramBecomeTheDefault()
{
    QFETCH(QVariantMap, files);
    QFETCH(QString, family);
    const QString dejaVu = QStringLiteral("/usr/share/fonts/truetype/dejavu/");
    QTemporaryDir fonts;
    // The key is the bundled name the copy gets and the value is the DejaVu file it comes from.
    // The family is stored inside the font, so a renamed copy still reports a DejaVu family, which
    // shows which file was taken.
    for (auto file = files.cbegin(); file != files.cend(); ++file) {
        if (!QFile::exists(dejaVu + file.value().toString()))
            QSKIP("no DejaVu fonts to stand in for the bundled ones");
        QVERIFY(QFile::copy(dejaVu + file.value().toString(), fonts.filePath(file.key())));
    }

    Startup::loadFonts(fonts.path() + QLatin1Char('/'));

    QCOMPARE(QGuiApplication::font().family(), family);
}

void StartupTest::onlyAWindowRootIsAMainWindow()
{
    QQmlApplicationEngine item;
    item.loadData("import QtQuick\nItem {}");
    QVERIFY(Startup::mainWindow(item) == nullptr);

    QQmlApplicationEngine nothing;
    // The failed load prints a warning whose text does not matter here. ignoreMessage also makes
    // the test fail if no warning comes at all.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(".*"));
    nothing.loadData("this is not QML");
    QVERIFY(Startup::mainWindow(nothing) == nullptr);

    // A window the platform has not created (here: never shown; in use: the display went
    // away) has no native window to work with.
    QQmlApplicationEngine hidden;
    hidden.loadData("import QtQuick\nWindow {}");
    QVERIFY(Startup::mainWindow(hidden) == nullptr);

    QQmlApplicationEngine window;
    window.loadData("import QtQuick\nWindow { visible: true }");
    QVERIFY(Startup::mainWindow(window) != nullptr);
}

void StartupTest::programStartsWithoutQmlWarningsAndKeepsRunning()
{
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the program run without a display, and the temporary directories
    // keep it away from the settings and data of the user who runs the test.
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("HOME", home.path());
    environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
    environment.insert("XDG_DATA_HOME", home.filePath("data"));
    environment.insert("XDG_RUNTIME_DIR", home.path());
    QProcess client;
    client.setProcessEnvironment(environment);
    client.start(QCoreApplication::applicationDirPath() + "/tovrin-desktop");
    QVERIFY(client.waitForStarted());

    // waitForFinished returns false when the time runs out, so this passes if the program is still
    // alive after 1.5 seconds. The same wait gives QML time to load and print its warnings.
    QVERIFY(!client.waitForFinished(1500)); // still running
    // Read before terminate, so that messages printed while the program shuts down do not count.
    const QString errors = QString::fromUtf8(client.readAllStandardError());
    client.terminate();
    client.waitForFinished();

    QVERIFY2(!errors.contains("qrc:/"), qPrintable(errors));
    QVERIFY2(!errors.contains("QML", Qt::CaseInsensitive), qPrintable(errors));
}

QTEST_MAIN(StartupTest)
#include "StartupTest.moc"
