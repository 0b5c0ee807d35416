// The running copy's side of DesktopLink in this process: link parsing for the first copy,
// the launch-id check and the local activation channel.
#include "app/DesktopLink.h"
#include "loopback/Peers.h"
#include "support/TestEnvironment.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QByteArray launchId =
    QByteArrayLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");

// The running copy's channel: named after the lock, in the user's runtime folder where
// channels are files, and with the secret kept beside the lock where they are pipes.
QString channelName()
{
    const QString lock = DesktopLink::lockPath();
    const QByteArray digest =
        QCryptographicHash::hash(lock.toUtf8(), QCryptographicHash::Sha256).toHex();
    const QString name = QStringLiteral("Tovrin-") + QString::fromLatin1(digest.left(24));
#ifdef Q_OS_WIN
    QFile secret(QFileInfo(lock).path() + QStringLiteral("/desktop-channel.secret"));
    return secret.open(QIODevice::ReadOnly)
               ? name + QLatin1Char('-') + QString::fromLatin1(secret.readAll())
               : QString();
#else
    return qEnvironmentVariable("XDG_RUNTIME_DIR") + QLatin1Char('/') + name;
#endif
}

} // namespace

class DesktopLinkTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void launchIdIsALowercaseHexToken_data();
    void launchIdIsALowercaseHexToken();
    void firstCopyEmitsItsLinkOnceTheEventLoopRuns();
    void firstCopyIgnoresMalformedLink();
    void channelActsOnOneLine_data();
    void channelActsOnOneLine();
    void channelCutsOffPeerWithoutLine();
    void copyRunsWhenItsChannelCannotListen();
    void copyRunsUnguardedOnOtherLockErrors();

private:
    QTemporaryDir userFolders;
};

void DesktopLinkTest::initTestCase()
{
    TestEnvironment::isolateSettings();
    QVERIFY(userFolders.isValid());
    qputenv("XDG_DATA_HOME", userFolders.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", userFolders.filePath(QStringLiteral("config")).toLocal8Bit());
    const QString runtime = userFolders.filePath(QStringLiteral("runtime"));
    QVERIFY(QDir().mkpath(runtime));
    QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
}

void DesktopLinkTest::launchIdIsALowercaseHexToken_data()
{
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<bool>("valid");
    QTest::newRow("64 lowercase digits") << launchId << true;
    QTest::newRow("63 digits") << launchId.left(63) << false;
    QTest::newRow("65 digits") << launchId + 'a' << false;
    QTest::newRow("capital digits") << launchId.toUpper() << false;
    QTest::newRow("one capital") << QByteArray(launchId).replace(10, 1, "A") << false;
    QTest::newRow("not hex") << QByteArray(64, 'g') << false;
    QTest::newRow("blank inside") << QByteArray(launchId).replace(4, 1, " ") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void DesktopLinkTest::launchIdIsALowercaseHexToken()
{
    QFETCH(QByteArray, id);
    QFETCH(bool, valid);
    QCOMPARE(loopback::isToken(id), valid);
}

void DesktopLinkTest::firstCopyEmitsItsLinkOnceTheEventLoopRuns()
{
    DesktopLink link;
    QSignalSpy activations(&link, &DesktopLink::activated);
    QVERIFY(link.start({QStringLiteral("tovrin-desktop"),
                        QStringLiteral("tovrin://open/") + QString::fromLatin1(launchId)}));
    QCOMPARE(activations.size(), 0);
    QVERIFY(activations.wait(2000));
    QCOMPARE(activations.size(), 1);
    QCOMPARE(activations.first().first().toString(), QString::fromLatin1(launchId));
}

void DesktopLinkTest::firstCopyIgnoresMalformedLink()
{
    DesktopLink link;
    QSignalSpy activations(&link, &DesktopLink::activated);
    QVERIFY(link.start(
        {QStringLiteral("tovrin-desktop"),
         QStringLiteral("tovrin://open/") + QString::fromLatin1(launchId) + QStringLiteral("/")}));
    QVERIFY(!activations.wait(300));
}

void DesktopLinkTest::channelActsOnOneLine_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<bool>("activates");
    QTest::addColumn<QString>("expectedId");
    const QString id = QString::fromLatin1(launchId);
    QTest::newRow("show") << QByteArray("show\n") << true << QString();
    QTest::newRow("show with blanks and CR") << QByteArray(" show \r\n") << true << QString();
    QTest::newRow("launch id") << launchId + '\n' << true << id;
    QTest::newRow("only the first line counts") << launchId + "\nshow\n" << true << id;
    QTest::newRow("capital id") << launchId.toUpper() + '\n' << false << QString();
    QTest::newRow("short id") << launchId.left(63) + '\n' << false << QString();
    QTest::newRow("other word") << QByteArray("open\n") << false << QString();
    QTest::newRow("upper-case show") << QByteArray("SHOW\n") << false << QString();
    QTest::newRow("long line") << QByteArray(95, 'a') + '\n' << false << QString();
    QTest::newRow("empty line") << QByteArray("\n") << false << QString();
}

void DesktopLinkTest::channelActsOnOneLine()
{
    QFETCH(QByteArray, sent);
    QFETCH(bool, activates);
    QFETCH(QString, expectedId);

    DesktopLink link;
    QSignalSpy activations(&link, &DesktopLink::activated);
    QVERIFY(link.start({QStringLiteral("tovrin-desktop")}));

    QLocalSocket peer;
    QSignalSpy closed(&peer, &QLocalSocket::disconnected);
    peer.connectToServer(channelName());
    QVERIFY(peer.waitForConnected(1000));
    peer.write(sent);
    QVERIFY(peer.flush());

    // The channel hangs up after one line whatever it held.
    QVERIFY(closed.wait(1000));
    QCOMPARE(activations.size(), activates ? 1 : 0);
    if (activates)
        QCOMPARE(activations.first().first().toString(), expectedId);
}

void DesktopLinkTest::channelCutsOffPeerWithoutLine()
{
    constexpr int cutOff = 300;
    DesktopLink link;
    link.setChannelTimeout(cutOff);
    QSignalSpy activations(&link, &DesktopLink::activated);
    QVERIFY(link.start({QStringLiteral("tovrin-desktop")}));

    QLocalSocket peer;
    QSignalSpy closed(&peer, &QLocalSocket::disconnected);
    peer.connectToServer(channelName());
    QVERIFY(peer.waitForConnected(1000));
    QElapsedTimer elapsed;
    elapsed.start();
    peer.write(QByteArray(150, 's'));
    QVERIFY(peer.flush());

    QVERIFY(!closed.wait(cutOff / 2));
    QCOMPARE(peer.state(), QLocalSocket::ConnectedState);
    QVERIFY(closed.wait(2000));
    QVERIFY(elapsed.elapsed() >= cutOff - 20);
    QCOMPARE(activations.size(), 0);
}

// Something that is no socket sits where the channel would be: the copy runs all the same,
// says so on standard error, and without the channel it neither registers the link scheme nor
// acts on its own link.
void DesktopLinkTest::copyRunsWhenItsChannelCannotListen()
{
    const QString entry =
        userFolders.filePath(QStringLiteral("data/applications/tovrin-link.desktop"));
    QFile::remove(entry);
    QVERIFY(QDir().mkpath(channelName()));
    const auto removeBlocker = qScopeGuard([] { QDir().rmdir(channelName()); });

    DesktopLink link;
    QSignalSpy activations(&link, &DesktopLink::activated);
    QTest::ignoreMessage(
        QtWarningMsg,
        QRegularExpression(QStringLiteral("^The activation channel cannot be made at .*") +
                           QRegularExpression::escape(channelName())));
    QVERIFY(link.start({QStringLiteral("tovrin-desktop"),
                        QStringLiteral("tovrin://open/") + QString::fromLatin1(launchId)}));
    QCoreApplication::processEvents();
    QCOMPARE(activations.size(), 0);
    QVERIFY(!QFile::exists(entry));

    QLocalSocket peer;
    peer.connectToServer(channelName());
    QVERIFY(!peer.waitForConnected(1000));
}

// A lock that cannot be made for another reason than a running copy (here its folder is a
// file) lets the copy run without the guard, rather than handing over to nobody.
void DesktopLinkTest::copyRunsUnguardedOnOtherLockErrors()
{
    QTemporaryDir otherData;
    QFile blocker(otherData.filePath(QStringLiteral("Tovrin")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", otherData.path().toLocal8Bit());
    const auto restore = qScopeGuard([&previous] { qputenv("XDG_DATA_HOME", previous); });

    DesktopLink link;
    QVERIFY(link.start({QStringLiteral("tovrin-desktop")}));
}

QTEST_GUILESS_MAIN(DesktopLinkTest)
#include "DesktopLinkTest.moc"
