// One running copy per user, checked with real processes: the running copy is the small
// program tovrin-link-host, later copies are the real tovrin-desktop. Every process gets its
// own home and XDG folders, so the lock, the channel and the link registration stay inside a
// temporary folder.
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

const QString launchId =
    QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
const QString validLink = QStringLiteral("tovrin://open/") + launchId;

QString program(const QString &name)
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
}

// The next line the process prints, without its line break; null when none comes in time.
QByteArray nextLine(QProcess &process, int milliseconds = 5000)
{
    const QDeadlineTimer deadline(milliseconds);
    while (!process.canReadLine())
        if (deadline.hasExpired() || !process.waitForReadyRead(deadline.remainingTime()))
            return process.canReadLine() ? process.readLine().chopped(1) : QByteArray();
    return process.readLine().chopped(1);
}

// Where the activation channel of the copy holding this lock file is.
QString channelAddress(const QString &lock)
{
    const QByteArray digest =
        QCryptographicHash::hash(lock.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QFileInfo(lock).path() + QStringLiteral("/Tovrin-") +
           QString::fromLatin1(digest.left(24));
}

QByteArray fileText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class DesktopLinkProcessTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void laterStartHandsOverAndEnds_data();
    void laterStartHandsOverAndEnds();
    void firstCopyActsOnItsOwnLink();
    void lockIsTakenOverAfterTheRunningCopyIsKilled();
    void laterStartEndsWhenNoCopyAnswers();
    void otherUsersChannelIsNotTrusted_data();
    void otherUsersChannelIsNotTrusted();
    void runningCopyRegistersTheLinkScheme();
    void registrationFollowsTheProgram();

private:
    void startHost(QProcess &host, const QStringList &arguments = {},
                   const QString &path = program(QStringLiteral("tovrin-link-host")));
    void stopHost(QProcess &host);
    int runDesktop(const QStringList &arguments);

    QTemporaryDir userFolders;
    QProcessEnvironment environment;
    QProcess running;
};

void DesktopLinkProcessTest::initTestCase()
{
    TestEnvironment::isolateSettings();
    QVERIFY(userFolders.isValid());
    environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), userFolders.filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"),
                       userFolders.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                       userFolders.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QString runtime = userFolders.filePath(QStringLiteral("runtime"));
    QVERIFY(QDir().mkpath(runtime));
    QFile::setPermissions(runtime,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
}

void DesktopLinkProcessTest::cleanup()
{
    stopHost(running);
}

void DesktopLinkProcessTest::startHost(QProcess &host, const QStringList &arguments,
                                       const QString &path)
{
    host.setProcessEnvironment(environment);
    host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    host.start(path, arguments);
    QVERIFY2(host.waitForStarted(5000), qPrintable(host.errorString()));
    QCOMPARE(nextLine(host), QByteArray("running"));
}

void DesktopLinkProcessTest::stopHost(QProcess &host)
{
    if (host.state() == QProcess::NotRunning)
        return;
    host.closeWriteChannel();
    if (!host.waitForFinished(5000)) {
        host.kill();
        host.waitForFinished(5000);
    }
}

// Runs a later copy of the real client and returns its exit code (-1 when it did not end).
int runDesktop(const QProcessEnvironment &environment, const QStringList &arguments)
{
    QProcess desktop;
    desktop.setProcessEnvironment(environment);
    desktop.setProcessChannelMode(QProcess::ForwardedChannels);
    desktop.start(program(QStringLiteral("tovrin-desktop")), arguments);
    if (!desktop.waitForFinished(10000)) {
        desktop.kill();
        desktop.waitForFinished(5000);
        return -1;
    }
    return desktop.exitStatus() == QProcess::NormalExit ? desktop.exitCode() : -1;
}

int DesktopLinkProcessTest::runDesktop(const QStringList &arguments)
{
    return ::runDesktop(environment, arguments);
}

void DesktopLinkProcessTest::laterStartHandsOverAndEnds_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("delivered");
    const QString base = QStringLiteral("tovrin://open/");
    QTest::newRow("plain start") << QStringList() << QString();
    QTest::newRow("valid link") << QStringList{validLink} << launchId;
    QTest::newRow("63 digits") << QStringList{base + launchId.left(63)} << QString();
    QTest::newRow("65 digits") << QStringList{validLink + QLatin1Char('0')} << QString();
    QTest::newRow("capital digits") << QStringList{base + launchId.toUpper()} << QString();
    QTest::newRow("trailing slash") << QStringList{validLink + QLatin1Char('/')} << QString();
    QTest::newRow("query") << QStringList{validLink + QStringLiteral("?a=b")} << QString();
    QTest::newRow("empty query") << QStringList{validLink + QLatin1Char('?')} << QString();
    QTest::newRow("fragment") << QStringList{validLink + QStringLiteral("#top")} << QString();
    QTest::newRow("port") << QStringList{QStringLiteral("tovrin://open:80/") + launchId}
                          << QString();
    QTest::newRow("user info") << QStringList{QStringLiteral("tovrin://me@open/") + launchId}
                               << QString();
    QTest::newRow("other host") << QStringList{QStringLiteral("tovrin://shut/") + launchId}
                                << QString();
    QTest::newRow("other scheme") << QStringList{QStringLiteral("https://open/") + launchId}
                                  << QString();
    QTest::newRow("more than one argument")
        << QStringList{validLink, QStringLiteral("extra")} << QString();
}

void DesktopLinkProcessTest::laterStartHandsOverAndEnds()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, delivered);
    startHost(running);

    QCOMPARE(runDesktop(arguments), 0);
    QCOMPARE(nextLine(running), "activated " + delivered.toLatin1());
    QVERIFY(!running.waitForReadyRead(200));
}

void DesktopLinkProcessTest::firstCopyActsOnItsOwnLink()
{
    startHost(running, {validLink});
    QCOMPARE(nextLine(running), "activated " + launchId.toLatin1());

    QCOMPARE(runDesktop({}), 0);
    QCOMPARE(nextLine(running), QByteArray("activated "));
}

void DesktopLinkProcessTest::lockIsTakenOverAfterTheRunningCopyIsKilled()
{
    startHost(running);
    running.kill();
    QVERIFY(running.waitForFinished(5000));
    QVERIFY(QFile::exists(
        userFolders.filePath(QStringLiteral("data/Tovrin/Tovrin/desktop-instance.lock"))));

    startHost(running);
    QCOMPARE(runDesktop({validLink}), 0);
    QCOMPARE(nextLine(running), "activated " + launchId.toLatin1());
}

// The lock is held by a process that runs (this test) but listens on no channel.
void DesktopLinkProcessTest::laterStartEndsWhenNoCopyAnswers()
{
    const QString folder = userFolders.filePath(QStringLiteral("data/Tovrin/Tovrin"));
    QVERIFY(QDir().mkpath(folder));
    QLockFile held(folder + QStringLiteral("/desktop-instance.lock"));
    QVERIFY(held.tryLock(0));

    QElapsedTimer elapsed;
    elapsed.start();
    QCOMPARE(runDesktop({validLink}), 0);
    QVERIFY(elapsed.elapsed() < 8000);
}

void DesktopLinkProcessTest::otherUsersChannelIsNotTrusted_data()
{
    QTest::addColumn<bool>("folderOpenToOthers");
    QTest::newRow("private folder") << false;
    QTest::newRow("folder open to others") << true;
}

// Another user listens where the channel would be before any copy runs; a later copy, which
// finds the lock held, hands it nothing.
void DesktopLinkProcessTest::otherUsersChannelIsNotTrusted()
{
    if (geteuid() != 0)
        QSKIP("playing another user needs root");
    QFETCH(bool, folderOpenToOthers);
    const QString folder = userFolders.filePath(QStringLiteral("data/Tovrin/Tovrin"));
    QVERIFY(QDir().mkpath(folder));
    // Other users may pass through the folders above, as through a home folder.
    const auto passable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                          QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    for (const QString &path : {userFolders.path(), userFolders.filePath(QStringLiteral("data")),
                                userFolders.filePath(QStringLiteral("data/Tovrin"))})
        QVERIFY(QFile::setPermissions(path, passable));
    QVERIFY(QFile::setPermissions(
        folder, folderOpenToOthers ? passable | QFile::WriteGroup | QFile::WriteOther : passable));
    const QString lock = folder + QStringLiteral("/desktop-instance.lock");
    QLockFile held(lock);
    QVERIFY(held.tryLock(0));

    QProcess squatter;
    squatter.start(program(QStringLiteral("tovrin-channel-squatter")),
                   {QStringLiteral("65534"), channelAddress(lock)});
    const QByteArray listening = nextLine(squatter);
    QVERIFY2(listening == "listening" || listening.startsWith("refused"), listening.constData());
    // Nobody else can make a socket in the user's own folder.
    if (!folderOpenToOthers)
        QVERIFY2(listening.startsWith("refused"), listening.constData());

    QCOMPARE(runDesktop({validLink}), 0);
    squatter.closeWriteChannel();
    QVERIFY(squatter.waitForFinished(5000));
    const QByteArray heard = squatter.readAll();
    QVERIFY2(!heard.contains("received"), heard.constData());
}

void DesktopLinkProcessTest::runningCopyRegistersTheLinkScheme()
{
    startHost(running);

    const QByteArray entry =
        fileText(userFolders.filePath(QStringLiteral("data/applications/tovrin-link.desktop")));
    QVERIFY(entry.startsWith("[Desktop Entry]\n"));
    QVERIFY(entry.contains("\nType=Application\n"));
    QVERIFY(entry.contains("\nMimeType=x-scheme-handler/tovrin;\n"));
    const QByteArray exec =
        "\nExec=\"" + program(QStringLiteral("tovrin-link-host")).toUtf8() + "\" %u\n";
    QVERIFY2(entry.contains(exec), entry.constData());

    const QByteArray defaults =
        fileText(userFolders.filePath(QStringLiteral("config/mimeapps.list")));
    QVERIFY2(
        defaults.contains("[Default Applications]\nx-scheme-handler/tovrin=tovrin-link.desktop\n"),
        defaults.constData());
}

void DesktopLinkProcessTest::registrationFollowsTheProgram()
{
    const QString moved = userFolders.filePath(QStringLiteral("moved here/tovrin-link-host"));
    QVERIFY(QDir().mkpath(QFileInfo(moved).path()));
    QFile::remove(moved);
    QVERIFY(QFile::copy(program(QStringLiteral("tovrin-link-host")), moved));

    startHost(running, {}, moved);
    const QByteArray entry =
        fileText(userFolders.filePath(QStringLiteral("data/applications/tovrin-link.desktop")));
    QVERIFY2(entry.contains("\nExec=\"" + moved.toUtf8() + "\" %u\n"), entry.constData());
}

QTEST_GUILESS_MAIN(DesktopLinkProcessTest)
#include "DesktopLinkProcessTest.moc"
