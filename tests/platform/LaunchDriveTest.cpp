/*
 * Checks two questions the platform layer answers about a path: whether its text starts at a drive
 * root, and whether it lies on a network drive. The first is pure text, so its rows differ between
 * Windows and other systems and need no files. The second is asked of local places and, on Linux,
 * of the file systems really mounted, where the type in the kernel's mount table gives the
 * expected answer. What the last test covers therefore depends on the machine it runs on.
 */
#include "platform/LaunchDrive.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

bool onNetworkDrive(const QString &path)
{
    return platform::isOnNetworkDrive(path.toStdWString());
}

#ifdef Q_OS_LINUX
// The mount points of this machine with the type of the file system mounted last on each.
QMap<QString, QString> mountedFileSystems()
{
    // A table that cannot be opened gives an empty map.
    QMap<QString, QString> mounts;
    QFile table(QStringLiteral("/proc/self/mounts"));
    if (!table.open(QIODevice::ReadOnly))
        return mounts;
    // The file reports no size, so it is read to its end rather than tested for it.
    const QList<QByteArray> lines = table.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.split(' ');
        // The type is the third field, so a shorter line, such as the empty one after the last
        // line break, is passed over.
        if (fields.size() < 3)
            continue;
        // Spaces, tabs and backslashes in mount points are written as octal escapes.
        QString mountPoint = QString::fromUtf8(fields[1]);
        // Backslashes are decoded last. A folder whose name really holds \040 is listed as
        // \134040; decoding \134 first would produce \040, which the next step would turn into a
        // blank.
        mountPoint.replace(QLatin1String("\\040"), QLatin1String(" "))
            .replace(QLatin1String("\\011"), QLatin1String("\t"))
            .replace(QLatin1String("\\134"), QLatin1String("\\"));
        // insert() replaces the value of a key already there, so for a mount point listed twice
        // the later line wins, which is the mount that covers the other.
        mounts.insert(mountPoint, QString::fromUtf8(fields[2]));
    }
    return mounts;
}
#endif

} // namespace

class LaunchDriveTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestEnvironment::isolateSettings(); }
    void startsAtDriveRoot_data();
    void startsAtDriveRoot();
    void localPlaces_data();
    void localPlaces();
    void mountedFileSystems_data();
    void mountedFileSystems();

private:
    QTemporaryDir folder;
};

void LaunchDriveTest::startsAtDriveRoot_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("atRoot");

    QTest::newRow("empty") << QString() << false;
    QTest::newRow("relative") << "Games/cs2.exe" << false;
    QTest::newRow("dot relative") << "./cs2.exe" << false;
#ifdef Q_OS_WIN
    // A root here takes one ASCII letter, a colon and a separator of either kind. C:Games fails
    // because it is relative to the current folder of drive C, and UNC and device paths fail
    // because they begin with no letter.
    QTest::newRow("drive and backslash") << "C:\\Games\\cs2.exe" << true;
    QTest::newRow("lower-case drive and slash") << "d:/Games/cs2.exe" << true;
    QTest::newRow("drive root only") << "Z:\\" << true;
    QTest::newRow("drive without separator") << "C:Games\\cs2.exe" << false;
    QTest::newRow("drive alone") << "C:" << false;
    QTest::newRow("digit for a drive") << "1:\\cs2.exe" << false;
    QTest::newRow("two letters") << "CD:\\cs2.exe" << false;
    QTest::newRow("letter outside ASCII") << QStringLiteral("\u00c9:\\cs2.exe") << false;
    QTest::newRow("UNC path") << "\\\\server\\games\\cs2.exe" << false;
    QTest::newRow("device path") << "\\\\?\\C:\\cs2.exe" << false;
    QTest::newRow("rooted without drive") << "\\Games\\cs2.exe" << false;
    QTest::newRow("leading space") << " C:\\cs2.exe" << false;
#else
    // Away from Windows only a slash as the very first character counts, so a drive letter, a
    // tilde or a leading blank makes the path fail.
    QTest::newRow("root") << "/" << true;
    QTest::newRow("absolute") << "/opt/games/cs2.exe" << true;
    QTest::newRow("drive letter") << "C:/Games/cs2.exe" << false;
    QTest::newRow("home folder") << "~/cs2.exe" << false;
    QTest::newRow("backslash") << "\\opt\\cs2.exe" << false;
    QTest::newRow("leading space") << " /opt/cs2.exe" << false;
#endif
}

void LaunchDriveTest::startsAtDriveRoot()
{
    QFETCH(QString, path);
    QFETCH(bool, atRoot);
    QCOMPARE(platform::startsAtDriveRoot(path.toStdWString()), atRoot);
}

void LaunchDriveTest::localPlaces_data()
{
    QTest::addColumn<QString>("path");
    QVERIFY(folder.isValid());
    QTest::newRow("temporary folder") << folder.path();
    // Neither the folder nor the file exists; a missing path must still be answered as local.
    QTest::newRow("missing file in it") << folder.filePath(QStringLiteral("missing/game.exe"));
    QTest::newRow("root of the system drive") << QDir::rootPath();
    QTest::newRow("missing drive or root folder") << QDir::rootPath() + "no-such-folder/x.exe";
}

// Local places, existing or not, never count as network drives.
void LaunchDriveTest::localPlaces()
{
    QFETCH(QString, path);
    QVERIFY(!onNetworkDrive(path));
}

void LaunchDriveTest::mountedFileSystems_data()
{
    QTest::addColumn<QString>("mountPoint");
    QTest::addColumn<bool>("network");
#ifdef Q_OS_LINUX
    // Types are compared whole and with their case. A type not listed, such as ext4 or tmpfs, is
    // expected to be local.
    const QStringList networkTypes = {"nfs",    "nfs4", "cifs",     "smb3",   "smbfs",
                                      "afs",    "ceph", "coda",     "ncpfs",  "9p",
                                      "lustre", "gpfs", "orangefs", "beegfs", "panfs"};
    const QStringList skippedTypes = {"autofs", "binfmt_misc"}; // reading them may mount things
    // The leading colons are needed: the test slot of the same name hides the free function inside
    // this class.
    const QMap<QString, QString> mounts = ::mountedFileSystems();
    for (auto mount = mounts.cbegin(); mount != mounts.cend(); ++mount) {
        // The type is tested first, so that QDir does not touch a mount of a skipped type.
        if (skippedTypes.contains(mount.value()) || !QDir(mount.key()).isReadable())
            continue;
        const QByteArray name = (mount.key() + " (" + mount.value() + ")").toUtf8();
        QTest::newRow(name.constData()) << mount.key() << networkTypes.contains(mount.value());
    }
#endif
}

// Every file system mounted on this machine is classified by its type.
void LaunchDriveTest::mountedFileSystems()
{
#ifndef Q_OS_LINUX
    // This has to come before the fetches, since on other systems the data function adds no rows
    // to fetch from.
    QSKIP("Mount table of Linux only");
#endif
    QFETCH(QString, mountPoint);
    QFETCH(bool, network);
    QCOMPARE(onNetworkDrive(mountPoint), network);
    // A missing file must be classified like the mount point above it. For the root mount this
    // also tries a doubled slash, //no-such-file.exe.
    QCOMPARE(onNetworkDrive(mountPoint + "/no-such-file.exe"), network);
}

QTEST_GUILESS_MAIN(LaunchDriveTest)
#include "LaunchDriveTest.moc"
