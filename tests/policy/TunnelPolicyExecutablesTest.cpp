/*
 * Checks how a selection of game ids becomes the list of launch files for the engine. Each row
 * holds the game records, the selected ids, the expected message and the expected paths; an empty
 * message means success. The files are real ones in a temporary folder, because the answer depends
 * on what exists on disk. Two messages separate the failures: one for an unknown id or a path that
 * is not absolute and local, the other for a path of the right form whose file cannot be launched.
 */
#include "policy/TunnelPolicy.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The messages are repeated here in full, since the test compares them character by character.
QString nothingSelected()
{
    return QStringLiteral("حداقل یک بازی یا برنامه انتخاب کنید.");
}

QString chooseLocalFile(const QString &game)
{
    return QStringLiteral("فایل اجرایی محلی «%1» را انتخاب کنید.").arg(game);
}

QString chooseLaunchFile(const QString &game)
{
    return QStringLiteral(
               "در بخش بازی‌ها فایل اجرایی «%1» را مشخص کنید.")
        .arg(game);
}

QVariantMap game(const QString &id, const QString &name, const QString &path)
{
    return {
        {QStringLiteral("id"), id}, {QStringLiteral("name"), name}, {QStringLiteral("path"), path}};
}

} // namespace

class TunnelPolicyExecutablesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void executables_data();
    void executables();

private:
    // A file below the temporary folder: as the user may write it, and as the engine gets it.
    QString path(const QString &relative) const { return root + QLatin1Char('/') + relative; }
    QString launchFile(const QString &relative) const
    {
        // Expected paths use the system's own separators: backslashes on Windows, no change
        // elsewhere.
        return QDir::toNativeSeparators(path(relative));
    }
    void createFile(const QString &relative);

    QTemporaryDir folder;
    QString root;
};

void TunnelPolicyExecutablesTest::initTestCase()
{
    TestEnvironment::isolateSettings();
    QVERIFY(folder.isValid());
    // The temporary folder may itself be reached through a link. The expected paths are built on
    // its resolved form, because results come back with links resolved.
    root = QFileInfo(folder.path()).canonicalFilePath();
    for (const char *relative : {"Games/cs2.exe", "Games/Valorant.EXE", "Games/launch.bat",
                                 "Games/Steam.lnk", "Games/readme", "Comma, Games/game.exe",
                                 "Semi;Games/game.exe", "Case/Game.exe", "Case/game.exe"})
        createFile(QString::fromLatin1(relative));
    // A folder with a launch file's suffix, to show that the name alone is not enough.
    QVERIFY(QDir(root).mkpath(QStringLiteral("Games/folder.exe")));
}

void TunnelPolicyExecutablesTest::createFile(const QString &relative)
{
    // A failed check returns only from this helper, not from its caller, though the test is still
    // marked as failed.
    QVERIFY(QDir(root).mkpath(QFileInfo(relative).path()));
    QFile file(path(relative));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("MZ");
}

void TunnelPolicyExecutablesTest::executables_data()
{
    QTest::addColumn<QVariantList>("games");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("paths");

    const QVariantMap cs2 = game("cs2", "CS2", path("Games/cs2.exe"));
    const QVariantMap valorant = game("valorant", "Valorant", path("Games/Valorant.EXE"));
    const QStringList none;
    // Adds a row in which the record is selected by its own id and must be refused with the given
    // message and no paths.
    auto refused = [](const char *name, const QVariantMap &record, const QString &message) {
        QTest::newRow(name) << QVariantList{record} << QStringList{record.value("id").toString()}
                            << message << QStringList();
    };

    QTest::newRow("nothing selected") << QVariantList{cs2} << none << nothingSelected() << none;
    QTest::newRow("one game") << QVariantList{cs2} << QStringList{"cs2"} << QString()
                              << QStringList{launchFile("Games/cs2.exe")};
    QTest::newRow("suffix in capitals")
        << QVariantList{valorant} << QStringList{"valorant"} << QString()
        << QStringList{launchFile("Games/Valorant.EXE")};
    // A valid game comes first, yet no paths may be returned. With no record to take a name from,
    // the message shows the id itself.
    QTest::newRow("unknown id named in the message")
        << QVariantList{cs2} << QStringList{"cs2", "ghost"} << chooseLocalFile("ghost") << none;
    QTest::newRow("id compared with its case")
        << QVariantList{cs2} << QStringList{"CS2"} << chooseLocalFile("CS2") << none;
    QTest::newRow("record without a name")
        << QVariantList{QVariantMap{{"id", "dota"}}} << QStringList{"dota"}
        << chooseLocalFile("dota") << none;
    // The first record has no path and the second is valid. The failure under the name First shows
    // that the search stops at the first match and does not fall back to the second.
    QTest::newRow("first record with the id wins")
        << QVariantList{game("cs2", "First", {}), cs2} << QStringList{"cs2"}
        << chooseLocalFile("First") << none;

    refused("empty path", game("cs2", "CS2", {}), chooseLocalFile("CS2"));
    refused("relative path", game("cs2", "CS2", "Games/cs2.exe"), chooseLocalFile("CS2"));
#ifdef Q_OS_WIN
    // Dropping two characters turns C:/Temp into /Temp, which is rooted but names no drive.
    refused("path without a drive letter", game("cs2", "CS2", path("Games/cs2.exe").mid(2)),
            chooseLocalFile("CS2"));
    // Removing the separator turns C:/Temp into C:Temp, which depends on the drive's current
    // folder.
    refused("drive-relative path", game("cs2", "CS2", path("Games/cs2.exe").remove(2, 1)),
            chooseLocalFile("CS2"));
    refused("UNC path", game("cs2", "CS2", "\\\\server\\games\\cs2.exe"), chooseLocalFile("CS2"));
    QTest::newRow("forward and back slashes for one file")
        << QVariantList{cs2, game("cs2-native", "CS2", launchFile("Games/cs2.exe"))}
        << QStringList{"cs2-native", "cs2"} << QString()
        << QStringList{launchFile("Games/cs2.exe")};
#else
    refused("path that does not begin with a slash", game("cs2", "CS2", "C:/Games/cs2.exe"),
            chooseLocalFile("CS2"));
    refused("path from the home folder", game("cs2", "CS2", "~/cs2.exe"), chooseLocalFile("CS2"));
    QVERIFY(QFile::link(path("Games/cs2.exe"), path("linked.exe")));
    // Characters that Windows refuses in file names but Linux allows.
    const QList<std::pair<const char *, QString>> refusedCharacters = {
        {"pipe in a folder name", "Pipe|Games"},
        {"star in a folder name", "Star*Games"},
        {"carriage return in a folder name", "Return\rGames"},
        {"line feed in a folder name", "Line\nGames"}};
    // The file is created first, so that the character in its folder name is the reason for the
    // refusal and not a missing file.
    for (const auto &[name, folderName] : refusedCharacters) {
        createFile(folderName + "/game.exe");
        refused(name, game("cs2", "CS2", path(folderName + "/game.exe")), chooseLaunchFile("CS2"));
    }
    // The dotted path and the link both resolve to Games/cs2.exe, so three ids give one path. The
    // link is selected first, yet the result names its target.
    QTest::newRow("one file written three ways")
        << QVariantList{cs2, game("dotted", "Dotted", path("Case/../Games/./cs2.exe")),
                        game("linked", "Linked", path("linked.exe"))}
        << QStringList{"linked", "dotted", "cs2"} << QString()
        << QStringList{launchFile("Games/cs2.exe")};
#endif

    // From here on the paths are absolute and local, so the message changes to the one about the
    // launch file.
    refused("missing file", game("cs2", "CS2", path("Games/missing.exe")), chooseLaunchFile("CS2"));
    refused("folder named like a launch file", game("cs2", "CS2", path("Games/folder.exe")),
            chooseLaunchFile("CS2"));
    refused("batch file", game("cs2", "CS2", path("Games/launch.bat")), chooseLaunchFile("CS2"));
    refused("shortcut file", game("steam", "Steam", path("Games/Steam.lnk")),
            chooseLaunchFile("Steam"));
    refused("file without suffix", game("cs2", "CS2", path("Games/readme")),
            chooseLaunchFile("CS2"));
    // The files in the comma and semicolon folders exist, made in initTestCase(), so only the
    // folder names can be what is refused.
    refused("comma in a folder name", game("cs2", "CS2", path("Comma, Games/game.exe")),
            chooseLaunchFile("CS2"));
    refused("semicolon in a folder name", game("cs2", "CS2", path("Semi;Games/game.exe")),
            chooseLaunchFile("CS2"));

    QTest::newRow("two games on one file")
        << QVariantList{cs2, game("cs2-copy", "CS2 again", path("Games/cs2.exe"))}
        << QStringList{"cs2", "cs2-copy"} << QString() << QStringList{launchFile("Games/cs2.exe")};
    // Paths are compared without regard to case even where the disk holds two separate files. The
    // one selected first is kept, in its own spelling.
    QTest::newRow("paths differing only in letter case")
        << QVariantList{game("upper", "Upper", path("Case/Game.exe")),
                        game("lower", "Lower", path("Case/game.exe"))}
        << QStringList{"upper", "lower"} << QString() << QStringList{launchFile("Case/Game.exe")};
    // Results follow the selected ids and not the records, which stand the other way round here.
    QTest::newRow("order of the selected ids")
        << QVariantList{cs2, valorant} << QStringList{"valorant", "cs2"} << QString()
        << QStringList{launchFile("Games/Valorant.EXE"), launchFile("Games/cs2.exe")};
    QTest::newRow("a later game fails the whole selection")
        << QVariantList{cs2, valorant, game("bat", "Batch", path("Games/launch.bat"))}
        << QStringList{"cs2", "valorant", "bat"} << chooseLaunchFile("Batch") << none;
    // Failures are looked for in the order of the ids: cs2 passes, ghost is unknown, and bat is
    // not reached although its record stands first.
    QTest::newRow("the first failing game is named")
        << QVariantList{game("bat", "Batch", path("Games/launch.bat")), cs2}
        << QStringList{"cs2", "ghost", "bat"} << chooseLocalFile("ghost") << none;
}

void TunnelPolicyExecutablesTest::executables()
{
    QFETCH(QVariantList, games);
    QFETCH(QStringList, ids);
    QFETCH(QString, message);
    QFETCH(QStringList, paths);

    // The list starts with an old entry to show that the call replaces its content: a success must
    // not append to it, and a failure must leave it empty.
    QStringList output{QStringLiteral("left over from an earlier call")};
    QCOMPARE(TunnelPolicy::executables(games, ids, output), message);
    QCOMPARE(output, paths);
}

QTEST_GUILESS_MAIN(TunnelPolicyExecutablesTest)
#include "TunnelPolicyExecutablesTest.moc"
