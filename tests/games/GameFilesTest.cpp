/*
 * Builds small fake installs on disk and checks which path game discovery reports under each id.
 * init() gives a test its own temporary tree and points the environment at it, the test fills that
 * tree through createFile(), and discover() runs GameFiles::discoverGameFiles() on whatever is
 * there at that moment, so files, links and folder times must be in place before the call.
 * discover() also gathers badly formed finds in a member list that cleanup() checks, so a test can
 * still fail after its own comparisons passed. A last test covers GameFiles::readText() alone.
 */
#include "games/GameFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <utility>

namespace {

// Creates the file and every folder above it; returns its canonical path.
QString createFile(const QString &path, const QByteArray &content = QByteArray("MZ"))
{
    // QFile::open creates the file but no folders, so the parents have to come first.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // WriteOnly truncates an existing file, so a second call on the same path replaces its
    // content; riotAssociatedClient() swaps its record that way.
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(content);
    file.close();
    // Asked only once the file exists, because canonicalFilePath() is empty for a missing file. It
    // resolves links, so the result can differ from the path passed in.
    return QFileInfo(path).canonicalFilePath();
}

// Also works on folders. Creating an entry in a folder renews that folder's time, so call this
// after the last file has been put there.
void setModified(const QString &path, int minutesAgo)
{
    const auto when =
        std::filesystem::file_time_type::clock::now() - std::chrono::minutes(minutesAgo);
    std::filesystem::last_write_time(path.toStdString(), when);
}

// The folder name goes in as it is, without escaping: a caller who wants an escaped backslash in
// the manifest must double it. The appid stays 730 even in manifests saved under another game's
// number, and the tests still expect those games to be found.
QByteArray manifest(const QByteArray &installFolder)
{
    return "\"AppState\"\n{\n\t\"appid\"\t\t\"730\"\n\t\"installdir\"\t\t\"" + installFolder +
           "\"\n}\n";
}

} // namespace

// Every source is pointed at folders the test builds: HOME holds the Steam folder,
// ProgramData and LOCALAPPDATA the Riot, Epic and Discord records.
class GameFilesTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init() and cleanup() around each test function, and around each row of those
    // that have a _data() function.
    void init();
    void cleanup();

    void nothingInstalledFindsNothing();
    void steamLibrariesAreSearchedInOrder();
    void steamManifestInstallFolderMustBeAPlainName_data();
    void steamManifestInstallFolderMustBeAPlainName();
    void apexFallsBackToItsSecondLaunchFile();
    void steamFolderUnderLocalShare();
    void riotAssociatedClient();
    void epicManifestNeedsExactAppName();
    void discordNewestInstallWins();
    void runningProcessWinsOverInstalledCopy_data();
    void runningProcessWinsOverInstalledCopy();
    void readTextStopsAtOneMebibyte();

private:
    QString steamFolder() const { return root->path() + QStringLiteral("/home/.steam/steam"); }
    QString programData() const { return root->path() + QStringLiteral("/ProgramData"); }
    QString localData() const { return root->path() + QStringLiteral("/Local"); }
    QHash<QString, QString> discover();

    std::unique_ptr<QTemporaryDir> root;
    // QVERIFY leaves the function with a plain return, which discover() cannot use because it
    // returns a hash. Bad finds wait here for cleanup() instead.
    QStringList notCanonical;
};

void GameFilesTest::init()
{
    root = std::make_unique<QTemporaryDir>();
    QVERIFY(root->isValid());
    // Only the home folder is created. ProgramData and Local are just names until a test puts a
    // file below them.
    QDir().mkpath(root->path() + QStringLiteral("/home"));
    // The environment belongs to the whole process, so all three variables are set again before
    // each test; this also undoes the qunsetenv() calls of nothingInstalledFindsNothing().
    qputenv("HOME", QFile::encodeName(root->path() + QStringLiteral("/home")));
    qputenv("ProgramData", QFile::encodeName(programData()));
    qputenv("LOCALAPPDATA", QFile::encodeName(localData()));
}

void GameFilesTest::cleanup()
{
    // The tree is removed and the list emptied before the check, because a failing QVERIFY2
    // returns at once: neither old files nor old finds may reach the next test.
    root.reset();
    const QStringList finds = std::exchange(notCanonical, {});
    QVERIFY2(finds.isEmpty(), qPrintable(finds.join(QLatin1Char('\n'))));
}

// Every find must name an existing file in canonical form; cleanup() reports any that did not.
QHash<QString, QString> GameFilesTest::discover()
{
    const QHash<QString, QString> found = GameFiles::discoverGameFiles();
    for (auto it = found.cbegin(); it != found.cend(); ++it) {
        const QFileInfo file(it.value());
        if (!file.isFile() || file.canonicalFilePath() != it.value())
            notCanonical.append(it.key() + QStringLiteral(": ") + it.value());
    }
    return found;
}

void GameFilesTest::nothingInstalledFindsNothing()
{
    QVERIFY(discover().isEmpty());
    // The first call had variables naming folders that do not exist, the second has no variables
    // at all. Both must end in an empty result. Programs running under a launch-file name count as
    // finds too, so none may be running here.
    qunsetenv("ProgramData");
    qunsetenv("LOCALAPPDATA");
    QVERIFY(discover().isEmpty());
}

// The library list repeats a library, lists the Steam folder itself and writes paths with
// doubled backslashes; the Steam folder comes first, then the list's order.
void GameFilesTest::steamLibrariesAreSearchedInOrder()
{
    // As on many Linux installs, ~/.steam/steam is a link to the real folder.
    QVERIFY(QDir().mkpath(root->path() + QStringLiteral("/SteamReal")));
    QVERIFY(QDir().mkpath(root->path() + QStringLiteral("/home/.steam")));
    // The first argument is the target, the second the link. The folder that holds the link must
    // already exist.
    QVERIFY(QFile::link(root->path() + QStringLiteral("/SteamReal"), steamFolder()));
    const QString steam = steamFolder();
    // Written through the link, but the returned path lies under SteamReal, and that is the form
    // discovery has to report.
    const QString steamExe = createFile(steam + QStringLiteral("/steam.exe"));
    const QString libraryA = root->path() + QStringLiteral("/LibraryA");
    const QString libraryB = root->path() + QStringLiteral("/LibraryB");
    QByteArray escapedB = QFile::encodeName(libraryB);
    // The C++ literal holds two backslashes, so the list reads root\\LibraryB. Discovery has to
    // undo the doubling and treat the remaining backslash as a separator to reach the folder.
    escapedB.replace("/LibraryB", "\\\\LibraryB");
    const auto entry = [](const QByteArray &index, const QByteArray &path) {
        return "\t\"" + index + "\"\n\t{\n\t\t\"path\"\t\t\"" + path + "\"\n\t}\n";
    };
    const QByteArray list = "\"libraryfolders\"\n{\n" + entry("0", escapedB) +
                            entry("1", QFile::encodeName(steam)) +
                            entry("2", QFile::encodeName(libraryA)) + entry("3", escapedB) + "}\n";
    createFile(steam + QStringLiteral("/steamapps/libraryfolders.vdf"), list);

    // The list names B, the Steam folder, A and B again. cs2 is in the Steam folder and in B,
    // dota in A and B, pubg only in A.
    createFile(steam + QStringLiteral("/steamapps/appmanifest_730.acf"), manifest("CS"));
    const QString cs2 =
        createFile(steam + QStringLiteral("/steamapps/common/CS/game/bin/win64/cs2.exe"));
    // A is filled before B, the reverse of their order in the list, so creation order cannot
    // explain the result.
    for (const QString &library : {libraryA, libraryB}) {
        createFile(library + QStringLiteral("/steamapps/appmanifest_730.acf"), manifest("CS"));
        createFile(library + QStringLiteral("/steamapps/common/CS/game/bin/win64/cs2.exe"));
        createFile(library + QStringLiteral("/steamapps/appmanifest_570.acf"),
                   manifest("dota 2 beta"));
        createFile(library +
                   QStringLiteral("/steamapps/common/dota 2 beta/game/bin/win64/dota2.exe"));
    }
    createFile(libraryA + QStringLiteral("/steamapps/appmanifest_578080.acf"), manifest("PUBG"));
    const QString pubg = createFile(
        libraryA + QStringLiteral("/steamapps/common/PUBG/TslGame/Binaries/Win64/TslGame.exe"));
    // The loop dropped the paths createFile() returned, so the one in B is asked for again.
    const QString dotaInB =
        QFileInfo(libraryB +
                  QStringLiteral("/steamapps/common/dota 2 beta/game/bin/win64/dota2.exe"))
            .canonicalFilePath();

    // The search order is the Steam folder, B, A. So cs2 comes from the Steam folder although B is
    // listed before it, dota from B, and pubg from A as the only place left. The size of 4 shows
    // that repeated libraries add no further entries.
    const QHash<QString, QString> found = discover();
    QCOMPARE(found.value(QStringLiteral("steam")), steamExe);
    QCOMPARE(found.value(QStringLiteral("cs2")), cs2);
    QCOMPARE(found.value(QStringLiteral("dota")), dotaInB);
    QCOMPARE(found.value(QStringLiteral("pubg")), pubg);
    QCOMPARE(found.size(), 4);
}

void GameFilesTest::steamManifestInstallFolderMustBeAPlainName_data()
{
    QTest::addColumn<QByteArray>("installFolder");
    QTest::newRow("slash") << QByteArray("CS/..");
    // Four backslashes in the source are two in the manifest and one once unescaped. The next row
    // puts a lone backslash in the manifest, which is no escaped pair.
    QTest::newRow("backslash") << QByteArray("CS\\\\..");
    QTest::newRow("single backslash") << QByteArray("..\\CS");
    QTest::newRow("parent folder") << QByteArray("..");
    QTest::newRow("same folder") << QByteArray(".");
}

// A manifest that names a folder path, or a folder that is not below "common", gives no
// candidate in its library; the next library is still asked.
void GameFilesTest::steamManifestInstallFolderMustBeAPlainName()
{
    QFETCH(QByteArray, installFolder);
    const QString steam = steamFolder();
    const QString library = root->path() + QStringLiteral("/Library");
    // A bare key and value without the enclosing braces. The library is reached only through this
    // line, so it has to be read in this form too.
    createFile(steam + QStringLiteral("/steamapps/libraryfolders.vdf"),
               "\"path\" \"" + QFile::encodeName(library) + "\"");
    createFile(steam + QStringLiteral("/steamapps/appmanifest_730.acf"), manifest(installFolder));
    // The CS folder must exist for "CS/.." to resolve on disk at all; without it that row would
    // pass for the wrong reason.
    createFile(steam + QStringLiteral("/steamapps/common/CS/game/bin/win64/cs2.exe"));
    // Bait: ".." leads from common to this file, while "CS/.." and "." lead to the next one.
    // Joining the folder name unchecked would report one of them.
    createFile(steam + QStringLiteral("/steamapps/game/bin/win64/cs2.exe"));
    createFile(steam + QStringLiteral("/steamapps/common/game/bin/win64/cs2.exe"));
    createFile(library + QStringLiteral("/steamapps/appmanifest_730.acf"),
               manifest("Counter-Strike"));
    const QString cs2 = createFile(
        library + QStringLiteral("/steamapps/common/Counter-Strike/game/bin/win64/cs2.exe"));

    QCOMPARE(discover().value(QStringLiteral("cs2")), cs2);
}

void GameFilesTest::apexFallsBackToItsSecondLaunchFile()
{
    const QString steam = steamFolder();
    createFile(steam + QStringLiteral("/steamapps/appmanifest_1172470.acf"),
               manifest("Apex Legends"));
    const QString apex =
        createFile(steam + QStringLiteral("/steamapps/common/Apex Legends/r5apex.exe"));
    // Only the fallback file exists so far. Once r5apex_dx12.exe appears beside it, the next call
    // must prefer that one.
    QCOMPARE(discover().value(QStringLiteral("apex")), apex);

    const QString dx12 =
        createFile(steam + QStringLiteral("/steamapps/common/Apex Legends/r5apex_dx12.exe"));
    QCOMPARE(discover().value(QStringLiteral("apex")), dx12);
}

// Without ~/.steam/steam the Steam folder is ~/.local/share/Steam; the first one wins when
// both exist.
void GameFilesTest::steamFolderUnderLocalShare()
{
    const QString shared =
        createFile(root->path() + QStringLiteral("/home/.local/share/Steam/steam.exe"));
    QCOMPARE(discover().value(QStringLiteral("steam")), shared);

    const QString dotSteam = createFile(steamFolder() + QStringLiteral("/steam.exe"));
    QCOMPARE(discover().value(QStringLiteral("steam")), dotSteam);
}

// Riot lists install folders as the keys of "associated_client"; keys are taken in sorted
// order and the first folder holding the game wins.
void GameFilesTest::riotAssociatedClient()
{
    const QString games = root->path() + QStringLiteral("/Riot Games");
    const QString launchFile =
        QStringLiteral("ShooterGame/Binaries/Win64/VALORANT-Win64-Shipping.exe");
    createFile(games + QStringLiteral("/C-VALORANT/live/") + launchFile);
    const QString second = createFile(games + QStringLiteral("/B-VALORANT/live/") + launchFile);
    // Written in the order C, A, B but taken as A, B, C. A-empty does not exist on disk, so B wins
    // although C holds the game as well. B's key also lacks the closing slash the others have, so
    // both spellings must work.
    const QByteArray record = "{\"associated_client\": {\"" + QFile::encodeName(games) +
                              "/C-VALORANT/live/\": \"x\", \"" + QFile::encodeName(games) +
                              "/A-empty/live/\": \"y\", \"" + QFile::encodeName(games) +
                              "/B-VALORANT/live\": \"z\"}, \"patchlines\": {}}";
    createFile(programData() + QStringLiteral("/Riot Games/RiotClientInstalls.json"), record);
    QCOMPARE(discover().value(QStringLiteral("valorant")), second);

    // An array has no keys to read as folders, so nothing is found even though the folder it names
    // holds the game.
    createFile(programData() + QStringLiteral("/Riot Games/RiotClientInstalls.json"),
               "{\"associated_client\": [\"" + QFile::encodeName(games) + "/B-VALORANT/live/\"]}");
    QVERIFY(!discover().contains(QStringLiteral("valorant")));
}

void GameFilesTest::epicManifestNeedsExactAppName()
{
    const QString manifests =
        programData() + QStringLiteral("/Epic/EpicGamesLauncher/Data/Manifests");
    const QString launchFile =
        QStringLiteral("/FortniteGame/Binaries/Win64/FortniteClient-Win64-Shipping.exe");
    const QString lower = root->path() + QStringLiteral("/Epic/lower");
    const QString exact = root->path() + QStringLiteral("/Epic/Fortnite");
    // The launch file really exists in the folder that the wrong records name, so accepting one of
    // them would show up as a find.
    createFile(lower + launchFile);
    const QString fortnite = createFile(exact + launchFile);
    createFile(manifests + QStringLiteral("/A.item"),
               "{\"AppName\": \"fortnite\", \"InstallLocation\": \"" + QFile::encodeName(lower) +
                   "\"}");
    createFile(manifests + QStringLiteral("/B.txt"),
               "{\"AppName\": \"Fortnite\", \"InstallLocation\": \"" + QFile::encodeName(lower) +
                   "\"}");
    // folder.item is itself a folder with the right suffix, and the valid record inside it lies
    // one level too deep to count.
    createFile(manifests + QStringLiteral("/folder.item/C.item"),
               "{\"AppName\": \"Fortnite\", \"InstallLocation\": \"" + QFile::encodeName(lower) +
                   "\"}");
    createFile(manifests + QStringLiteral("/D.item"), "not json");
    QVERIFY(!discover().contains(QStringLiteral("fortnite")));

    // The first record with the exact name and suffix, directly in the folder. The broken ones
    // stay beside it and must not stop it from being read.
    createFile(manifests + QStringLiteral("/E.item"),
               "{\"AppName\": \"Fortnite\", \"InstallLocation\": \"" + QFile::encodeName(exact) +
                   "\"}");
    QCOMPARE(discover().value(QStringLiteral("fortnite")), fortnite);
}

void GameFilesTest::discordNewestInstallWins()
{
    const QString discord = localData() + QStringLiteral("/Discord");
    createFile(discord + QStringLiteral("/app-1.0.9001/Discord.exe"));
    const QString middle = createFile(discord + QStringLiteral("/app-1.0.9002/Discord.exe"));
    // This will be the newest folder but has no Discord.exe, so it must be passed over. The copy
    // directly in the Discord folder is no candidate either.
    createFile(discord + QStringLiteral("/app-1.0.9003/Update.exe"));
    createFile(discord + QStringLiteral("/Discord.exe"));
    // Age decides, not the version in the name: 9003 is 1 minute old but lacks the program, so
    // 9001 at 10 minutes beats 9002 at 30. Setting 9002 to 5 minutes below turns that round.
    setModified(discord + QStringLiteral("/app-1.0.9001"), 10);
    setModified(discord + QStringLiteral("/app-1.0.9002"), 30);
    setModified(discord + QStringLiteral("/app-1.0.9003"), 1);
    QCOMPARE(discover().value(QStringLiteral("discord")),
             QFileInfo(discord + QStringLiteral("/app-1.0.9001/Discord.exe")).canonicalFilePath());

    setModified(discord + QStringLiteral("/app-1.0.9002"), 5);
    QCOMPARE(discover().value(QStringLiteral("discord")), middle);
}

void GameFilesTest::runningProcessWinsOverInstalledCopy_data()
{
    QTest::addColumn<QString>("runningName");
    QTest::addColumn<QString>("id");
    QTest::newRow("cs2") << QStringLiteral("cs2.exe") << QStringLiteral("cs2");
    QTest::newRow("letter case ignored") << QStringLiteral("Cs2.EXE") << QStringLiteral("cs2");
    QTest::newRow("steam") << QStringLiteral("steam.exe") << QStringLiteral("steam");
}

// A real child process runs under a launch-file name while the Steam folder holds another copy.
void GameFilesTest::runningProcessWinsOverInstalledCopy()
{
    QFETCH(QString, runningName);
    QFETCH(QString, id);
    const QString steam = steamFolder();
    createFile(steam + QStringLiteral("/steam.exe"));
    createFile(steam + QStringLiteral("/steamapps/appmanifest_730.acf"), manifest("CS"));
    createFile(steam + QStringLiteral("/steamapps/common/CS/game/bin/win64/cs2.exe"));

    const QString running = root->path() + QStringLiteral("/running/") + runningName;
    QDir().mkpath(QFileInfo(running).path());
    // A copy rather than a link, since a link's canonical path would be that of its target and not
    // the launch-file name under test. QFile::copy makes no folders, hence the mkpath() before it.
    QVERIFY(QFile::copy(
        QCoreApplication::applicationDirPath() + QStringLiteral("/tovrin-idle-program"), running));
    QVERIFY(QFile::setPermissions(running, QFile::permissions(running) | QFile::ExeOwner));
    QProcess game;
    game.start(running, {});
    QVERIFY(game.waitForStarted());

    // Discovery has to run while the child is alive. The result is kept and the child ended before
    // the comparison, which may leave the function early.
    const QHash<QString, QString> found = discover();
    // Closing its standard input is what tells the idle program to quit; waitForFinished() fails
    // if it does not.
    game.closeWriteChannel();
    QVERIFY(game.waitForFinished());
    // keys() lists all ids that have this path, so the check also fails if a second id was given
    // the running program.
    QCOMPARE(found.keys(QFileInfo(running).canonicalFilePath()), QList<QString>{id});
}

void GameFilesTest::readTextStopsAtOneMebibyte()
{
    const QString path = root->path() + QStringLiteral("/big.txt");
    // 1048580 bytes in all. Each letter is one byte and one character, so a text of 1048576
    // characters means exactly the four of "tail" were cut.
    createFile(path, QByteArray(1048576, 'a') + "tail");
    QCOMPARE(GameFiles::readText(path).size(), 1048576);
    // A missing file and a folder both give an empty text rather than an error.
    QCOMPARE(GameFiles::readText(root->path() + QStringLiteral("/missing.txt")), QString());
    QCOMPARE(GameFiles::readText(root->path()), QString());
}

// Starts a QCoreApplication without a display, which applicationDirPath() above depends on.
QTEST_GUILESS_MAIN(GameFilesTest)
#include "GameFilesTest.moc"
