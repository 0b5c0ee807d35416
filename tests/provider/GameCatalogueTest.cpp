/*
 * Checks how ClientProvider keeps its list of games and programs: the built-in entries, the
 * selection, the favorites, added programs and the executables bound to entries. A test puts small
 * files on disk, builds a provider, calls its methods and compares three things: the model, the
 * recorded changed and notice signals, and what QSettings holds. Tests of persistence then build
 * another provider, which can know the earlier state only through the settings and the disk.
 * Because settings, HOME and the disk are shared by the whole process, they are prepared before a
 * provider is constructed and reset around each test.
 */
#include "provider/ClientProvider.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// These texts are compared word for word with the notice argument, so a changed wording in the
// provider has to be changed here too. In the two with %1, the entry's display name is filled in
// before comparing.
const QString invalidProgram = QStringLiteral("نام و فایل اجرایی معتبر لازم است.");
const QString alreadyAdded = QStringLiteral("این فایل قبلاً ثبت شده است.");
const QString localFileMessage = QStringLiteral("فایل اجرایی محلی «%1» را انتخاب کنید.");
const QString gamesPageMessage = QStringLiteral(
    "در بخش بازی‌ها فایل اجرایی «%1» را مشخص کنید.");

// One expected catalogue entry. The plain fields are ASCII literals converted with fromLatin1 when
// compared; fa is a QString because its Persian text doesn't fit Latin-1.
struct BuiltIn
{
    const char *id;
    const char *name;
    QString fa;
    const char *color;
    bool application;
};

// The order counts: firstStartShowsTheBuiltInCatalogue compares by index, and the size of this
// list is the index at which the first added program is expected.
const QList<BuiltIn> builtIns{
    {"cs2", "CS2", QStringLiteral("کانتر استرایک ۲"), "#a96942", false},
    {"valorant", "Valorant", QStringLiteral("ولورانت"), "#9c4868", false},
    {"pubg", "PUBG", QStringLiteral("پابجی"), "#9e8242", false},
    {"dota", "Dota 2", QStringLiteral("دوتا ۲"), "#a04554", false},
    {"fortnite", "Fortnite", QStringLiteral("فورتنایت"), "#5943a6", false},
    {"apex", "Apex Legends", QStringLiteral("ایپکس لجندز"), "#963c54", false},
    {"cod", "Call of Duty", QStringLiteral("کال آو دیوتی"), "#536859", false},
    {"r6", "Rainbow Six Siege", QStringLiteral("رینبو سیکس"), "#426a91", false},
    {"discord", "Discord", QStringLiteral("دیسکورد"), "#5865f2", true},
    {"steam", "Steam", QStringLiteral("استیم"), "#28465e", true},
};

// Creates the file and the folders above it; returns its canonical path.
QString createFile(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write("MZ");
    file.close();
    // Taken only after the file exists, since canonicalFilePath gives an empty string for a
    // missing file. Resolving links matters when the temporary folder is itself reached through
    // one: the tests compare this string directly with the path in the model.
    return QFileInfo(path).canonicalFilePath();
}

QVariantList games(const ClientProvider &provider)
{
    return provider.model().value(QStringLiteral("games")).toList();
}

QVariantMap gameRecord(const ClientProvider &provider, const QString &id)
{
    // Without a match the result is an empty map, whose values read as an empty string or false.
    for (const QVariant &game : games(provider))
        if (game.toMap().value(QStringLiteral("id")).toString() == id)
            return game.toMap();
    return {};
}

QStringList selectedGames(const ClientProvider &provider)
{
    return provider.model().value(QStringLiteral("selected")).toStringList();
}

QStringList favorites(const ClientProvider &provider)
{
    return provider.model().value(QStringLiteral("favorites")).toStringList();
}

// Lists the ids that have a stored binding, read from the settings and not from the model. An
// empty list shows that nothing was written under executables.
QStringList storedBindings()
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("executables"));
    return settings.childKeys();
}

// Reads the added programs as they were persisted, so a test can tell a stored change from one
// that exists only in the provider's memory.
QVariantList storedPrograms()
{
    return QSettings().value(QStringLiteral("customGames")).toList();
}

} // namespace

// Qt Test finds the private slots through the meta-object. It runs initTestCase once, and init and
// cleanup around each test function and each data row. A slot ending in _data supplies the rows
// for the slot of the same name without that ending.
class GameCatalogueTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstStartShowsTheBuiltInCatalogue();
    void storedBindingWinsWhileItsFileExists();
    void toggleGameAddsAndRemoves();
    void toggleGameOfAnUnknownIdStoresNothing();
    void favoriteAcceptsAnyId();
    void addGameRecordsAProgram();
    void addGameRefusesAnInvalidProgram_data();
    void addGameRefusesAnInvalidProgram();
    void addGameRefusesAFileAlreadyListed();
    void bindExecutableForABuiltInEntry();
    void bindExecutableForAnAddedProgram();
    void refusedBindingStoresNothing_data();
    void refusedBindingStoresNothing();

private:
    // Only builds a path and creates nothing, so it also serves for files that must be missing. It
    // may be called only between init and cleanup, while files is set.
    QString file(const QString &name) const { return files->path() + QLatin1Char('/') + name; }

    // Lives as long as the test object, because HOME points to it for the whole run; files is
    // replaced for each test.
    QTemporaryDir home;
    std::unique_ptr<QTemporaryDir> files;
};

void GameCatalogueTest::initTestCase()
{
    // The game search at construction sees only what a test puts under HOME.
    QVERIFY(home.isValid());
    qputenv("HOME", QFile::encodeName(home.path()));
    qunsetenv("ProgramData");
    qunsetenv("LOCALAPPDATA");
    TestEnvironment::isolateSettings();
}

void GameCatalogueTest::init()
{
    TestEnvironment::clearSettings();
    files = std::make_unique<QTemporaryDir>();
    QVERIFY(files->isValid());
}

void GameCatalogueTest::cleanup()
{
    files.reset();
    // home outlives the single test, so a steam.exe left here would be found by the next provider
    // and break tests that expect an empty path for steam.
    QDir(home.path() + QStringLiteral("/.steam")).removeRecursively();
}

void GameCatalogueTest::firstStartShowsTheBuiltInCatalogue()
{
    const ClientProvider provider;
    const QVariantList shown = games(provider);
    QCOMPARE(shown.size(), builtIns.size());
    // QVariantMap returns its keys in ascending order, so this list has to stay alphabetical. A
    // key added to the model's records must be added here as well.
    const QStringList keys{"application", "color", "covered", "fa",     "id",
                           "installed",   "name",  "path",    "running"};
    for (int i = 0; i < builtIns.size(); ++i) {
        const QVariantMap game = shown.at(i).toMap();
        QCOMPARE(game.keys(), keys);
        QCOMPARE(game.value("id").toString(), QString::fromLatin1(builtIns.at(i).id));
        QCOMPARE(game.value("name").toString(), QString::fromLatin1(builtIns.at(i).name));
        QCOMPARE(game.value("fa").toString(), builtIns.at(i).fa);
        QCOMPARE(game.value("color").toString(), QString::fromLatin1(builtIns.at(i).color));
        QCOMPARE(game.value("application").toBool(), builtIns.at(i).application);
        QCOMPARE(game.value("path").toString(), QString());
        QCOMPARE(game.value("installed").toBool(), false);
        QCOMPARE(game.value("running").toBool(), false);
        QCOMPARE(game.value("covered").toBool(), false);
    }
    // With no stored selection cs2 is preselected, and other tests rely on that starting point.
    QCOMPARE(selectedGames(provider), QStringList{"cs2"});
    QCOMPARE(favorites(provider), QStringList());
}

void GameCatalogueTest::storedBindingWinsWhileItsFileExists()
{
    // This steam.exe lies where the search looks, while the bound one lies outside HOME. The two
    // paths differ, so the result shows which source won.
    const QString steam = home.path() + QStringLiteral("/.steam/steam");
    const QString steamExe = createFile(steam + QStringLiteral("/steam.exe"));
    const QString bound = createFile(file(QStringLiteral("bound/steam.exe")));
    QSettings().setValue(QStringLiteral("executables/steam"), bound);
    // The file is never created, so this binding must leave dota without a path.
    QSettings().setValue(QStringLiteral("executables/dota"), file(QStringLiteral("gone.exe")));
    {
        const ClientProvider provider;
        QCOMPARE(gameRecord(provider, "steam").value("path").toString(), bound);
        QCOMPARE(gameRecord(provider, "steam").value("installed").toBool(), true);
        QCOMPARE(gameRecord(provider, "dota").value("path").toString(), QString());
        QCOMPARE(gameRecord(provider, "dota").value("installed").toBool(), false);
    }
    // With the bound file gone but its binding still stored, a new provider must fall back to the
    // steam.exe that the search finds.
    QVERIFY(QFile::remove(bound));
    const ClientProvider restarted;
    QCOMPARE(gameRecord(restarted, "steam").value("path").toString(), steamExe);
    QCOMPARE(gameRecord(restarted, "steam").value("installed").toBool(), true);
}

void GameCatalogueTest::toggleGameAddsAndRemoves()
{
    {
        ClientProvider provider;
        QSignalSpy changed(&provider, &Provider::changed);
        provider.toggleGame(QStringLiteral("dota"));
        // The extra parentheses keep the preprocessor from taking the comma inside the braces as a
        // separator of macro arguments.
        QCOMPARE(selectedGames(provider), (QStringList{"cs2", "dota"}));
        QVERIFY(changed.size() > 0);
        provider.toggleGame(QStringLiteral("cs2"));
        QCOMPARE(selectedGames(provider), QStringList{"dota"});
        provider.toggleGame(QStringLiteral("cs2"));
        // An id selected again goes to the end: {cs2, dota} becomes {dota} and then {dota, cs2}.
        QCOMPARE(selectedGames(provider), (QStringList{"dota", "cs2"}));
        QCOMPARE(QSettings().value(QStringLiteral("selectedGames")).toStringList(),
                 (QStringList{"dota", "cs2"}));
        provider.toggleGame(QStringLiteral("dota"));
        provider.toggleGame(QStringLiteral("cs2"));
    }
    // The emptied selection must survive a restart. A stored empty list is different from no
    // stored list, which would bring cs2 back.
    const ClientProvider restarted;
    QCOMPARE(selectedGames(restarted), QStringList());
}

void GameCatalogueTest::toggleGameOfAnUnknownIdStoresNothing()
{
    ClientProvider provider;
    QSignalSpy changed(&provider, &Provider::changed);
    provider.toggleGame(QStringLiteral("minecraft"));
    // Ids are matched by exact case: CS2 is the display name of the entry whose id is cs2, so it
    // counts as unknown.
    provider.toggleGame(QStringLiteral("CS2"));
    QCOMPARE(changed.size(), 0);
    QCOMPARE(selectedGames(provider), QStringList{"cs2"});
    // The default selection is shown but not written; the key appears only after a toggle that
    // takes effect.
    QVERIFY(!QSettings().contains(QStringLiteral("selectedGames")));
}

void GameCatalogueTest::favoriteAcceptsAnyId()
{
    {
        ClientProvider provider;
        QSignalSpy changed(&provider, &Provider::changed);
        // No entry has this id, yet it is kept, unlike in toggleGame, which ignores unknown ids.
        provider.favorite(QStringLiteral("minecraft"));
        QCOMPARE(changed.size(), 1);
        provider.favorite(QStringLiteral("cs2"));
        QCOMPARE(favorites(provider), (QStringList{"minecraft", "cs2"}));
        provider.favorite(QStringLiteral("minecraft"));
        QCOMPARE(favorites(provider), QStringList{"cs2"});
    }
    const ClientProvider restarted;
    QCOMPARE(favorites(restarted), QStringList{"cs2"});
}

void GameCatalogueTest::addGameRecordsAProgram()
{
    const QString tool = createFile(file(QStringLiteral("Tools/Tool.exe")));
    const QString other = createFile(file(QStringLiteral("Other.EXE")));
    // An added program's id is "local:" followed by its case-folded canonical path, so a path
    // ending in Tools/Tool.exe gives an id ending in tools/tool.exe. The path field itself keeps
    // its letter case.
    const QString id = QStringLiteral("local:") + tool.toCaseFolded();
    {
        ClientProvider provider;
        QSignalSpy changed(&provider, &Provider::changed);
        QSignalSpy notices(&provider, &Provider::notice);
        // The blanks around the name must be trimmed away, and the third argument becomes the
        // application field. The next call omits it and must give false. Its file, Other.EXE, also
        // shows that the extension is accepted in capitals.
        provider.addGame(QUrl::fromLocalFile(tool), QStringLiteral("  My Tool "), true);
        provider.addGame(QUrl::fromLocalFile(other), QStringLiteral("Other"));
        QCOMPARE(notices.size(), 0);
        QCOMPARE(changed.size(), 2);

        const QVariantList shown = games(provider);
        QCOMPARE(shown.size(), builtIns.size() + 2);
        // Added programs follow the built-in ones in the order of adding, so the first has the
        // index builtIns.size().
        const QVariantMap added = shown.at(builtIns.size()).toMap();
        const QVariantMap expected{{"id", id},           {"name", "My Tool"},   {"fa", QString()},
                                   {"color", "#674d96"}, {"application", true}, {"path", tool},
                                   {"installed", true},  {"running", false},    {"covered", false}};
        QCOMPARE(added, expected);
        QCOMPARE(shown.last().toMap().value("application").toBool(), false);
        QCOMPARE(storedPrograms().size(), 2);
        QCOMPARE(storedPrograms().constFirst().toMap(), expected);
        // Adding a program doesn't select it.
        QCOMPARE(selectedGames(provider), QStringList{"cs2"});
    }
    {
        const ClientProvider restarted;
        QCOMPARE(gameRecord(restarted, id).value("path").toString(), tool);
        QCOMPARE(gameRecord(restarted, id).value("installed").toBool(), true);
        QCOMPARE(games(restarted).at(builtIns.size()).toMap().value("id").toString(), id);
    }
    // The stored record has installed set to true, so a false after this removal shows that the
    // provider doesn't simply repeat the stored value.
    QVERIFY(QFile::remove(tool));
    const ClientProvider withoutFile;
    QCOMPARE(gameRecord(withoutFile, id).value("installed").toBool(), false);
}

void GameCatalogueTest::addGameRefusesAnInvalidProgram_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("create");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("local");

    QTest::newRow("not an exe") << "tool.bat" << true << "Tool" << true;
    QTest::newRow("exe in the middle") << "tool.exe.lnk" << true << "Tool" << true;
    QTest::newRow("blank name") << "tool.exe" << true << " \t " << true;
    QTest::newRow("missing file") << "tool.exe" << false << "Tool" << true;
    // Creates a file x inside a folder named folder.exe. The test then passes the folder itself,
    // whose name looks right but which is no file.
    QTest::newRow("folder") << "folder.exe/x" << true << "Tool" << true;
    QTest::newRow("not a local file") << "tool.exe" << true << "Tool" << false;
}

void GameCatalogueTest::addGameRefusesAnInvalidProgram()
{
    QFETCH(QString, fileName);
    QFETCH(bool, create);
    QFETCH(QString, name);
    QFETCH(bool, local);
    if (create)
        createFile(file(fileName));
    // Keeps the part before the first slash: "folder.exe/x" gives folder.exe, while a name without
    // a slash stays whole.
    const QString path = file(fileName.section(QLatin1Char('/'), 0, 0));
    // The path starts with a slash, so it can directly follow the host name. The URL then ends in
    // the name of an existing .exe and differs from a valid one only in not being local.
    const QUrl url =
        local ? QUrl::fromLocalFile(path) : QUrl(QStringLiteral("https://example.com") + path);

    ClientProvider provider;
    QSignalSpy changed(&provider, &Provider::changed);
    QSignalSpy notices(&provider, &Provider::notice);
    provider.addGame(url, name);
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.constFirst().constFirst().toString(), invalidProgram);
    QCOMPARE(changed.size(), 0);
    QCOMPARE(games(provider).size(), builtIns.size());
    QVERIFY(!QSettings().contains(QStringLiteral("customGames")));
}

// The same file again, the same file under another letter case, the file that the search
// found for a built-in entry, and one bound to a built-in entry are all refused.
void GameCatalogueTest::addGameRefusesAFileAlreadyListed()
{
    const QString steamExe = createFile(home.path() + QStringLiteral("/.steam/steam/steam.exe"));
    const QString tool = createFile(file(QStringLiteral("Tool.exe")));
    // On a file system that respects letter case this is a second file beside Tool.exe, and it
    // must still be refused because the comparison ignores case.
    const QString upper = createFile(file(QStringLiteral("TOOL.EXE")));
    const QString bound = createFile(file(QStringLiteral("cs2.exe")));

    ClientProvider provider;
    provider.addGame(QUrl::fromLocalFile(tool), QStringLiteral("Tool"));
    provider.bindExecutable(QStringLiteral("cs2"), QUrl::fromLocalFile(bound));
    // The spies start after the setup calls, so they count only what the four refused additions
    // emit.
    QSignalSpy changed(&provider, &Provider::changed);
    QSignalSpy notices(&provider, &Provider::notice);
    for (const QString &path : {tool, upper, steamExe, bound})
        provider.addGame(QUrl::fromLocalFile(path), QStringLiteral("Again"));

    QCOMPARE(notices.size(), 4);
    for (const QList<QVariant> &notice : notices)
        QCOMPARE(notice.constFirst().toString(), alreadyAdded);
    QCOMPARE(changed.size(), 0);
    QCOMPARE(games(provider).size(), builtIns.size() + 1);
    QCOMPARE(storedPrograms().size(), 1);
}

void GameCatalogueTest::bindExecutableForABuiltInEntry()
{
    const QString target = createFile(file(QStringLiteral("Counter-Strike/cs2.exe")));
    // The binding is made through a symbolic link, but the model and the settings must hold the
    // target's path.
    const QString link = file(QStringLiteral("cs2-link.exe"));
    QVERIFY(QFile::link(target, link));
    {
        ClientProvider provider;
        QSignalSpy changed(&provider, &Provider::changed);
        QSignalSpy notices(&provider, &Provider::notice);
        provider.bindExecutable(QStringLiteral("cs2"), QUrl::fromLocalFile(link));
        QCOMPARE(notices.size(), 0);
        QVERIFY(changed.size() > 0);
        QCOMPARE(gameRecord(provider, "cs2").value("path").toString(), target);
        QCOMPARE(gameRecord(provider, "cs2").value("installed").toBool(), true);
        QCOMPARE(QSettings().value(QStringLiteral("executables/cs2")).toString(), target);
        QVERIFY(!QSettings().contains(QStringLiteral("customGames")));
        QCOMPARE(selectedGames(provider), QStringList{"cs2"});
    }
    const ClientProvider restarted;
    QCOMPARE(gameRecord(restarted, "cs2").value("path").toString(), target);
}

void GameCatalogueTest::bindExecutableForAnAddedProgram()
{
    const QString first = createFile(file(QStringLiteral("first.exe")));
    const QString second = createFile(file(QStringLiteral("second.exe")));
    const QString moved = createFile(file(QStringLiteral("moved/first.exe")));
    // The id comes from the first path and stays the same after rebinding, so it no longer matches
    // the entry's current path.
    const QString id = QStringLiteral("local:") + first.toCaseFolded();
    {
        ClientProvider provider;
        provider.addGame(QUrl::fromLocalFile(first), QStringLiteral("First"));
        provider.addGame(QUrl::fromLocalFile(second), QStringLiteral("Second"));
        provider.bindExecutable(id, QUrl::fromLocalFile(moved));

        QCOMPARE(gameRecord(provider, id).value("path").toString(), moved);
        const QVariantList stored = storedPrograms();
        QCOMPARE(stored.size(), 2);
        // Rebinding an added program rewrites its record in customGames at the same position and
        // leaves executables untouched. A built-in entry is stored the other way round.
        QCOMPARE(stored.at(0).toMap(), gameRecord(provider, id));
        QCOMPARE(stored.at(1).toMap().value("path").toString(), second);
        QCOMPARE(storedBindings(), QStringList());

        // The first file, no longer bound, would give the entry's id a second time.
        QSignalSpy notices(&provider, &Provider::notice);
        provider.addGame(QUrl::fromLocalFile(first), QStringLiteral("First again"));
        QCOMPARE(notices.size(), 1);
        QCOMPARE(games(provider).size(), builtIns.size() + 2);
    }
    // Removes the file the id was made from, so only the new path can make the entry installed
    // after the restart.
    QVERIFY(QFile::remove(first));
    const ClientProvider restarted;
    QCOMPARE(gameRecord(restarted, id).value("path").toString(), moved);
    QCOMPARE(gameRecord(restarted, id).value("installed").toBool(), true);
}

void GameCatalogueTest::refusedBindingStoresNothing_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("create");
    QTest::addColumn<QString>("message");

    // The wrong extension and the semicolon in the folder name lead to one message, the missing
    // file to the other. In the semicolon row the file exists and its name is fine, so only the
    // folder can cause the refusal.
    QTest::newRow("batch file") << "cs2.bat" << true << gamesPageMessage;
    QTest::newRow("folder with a semicolon") << "a;b/cs2.exe" << true << gamesPageMessage;
    QTest::newRow("missing file") << "cs2.exe" << false << localFileMessage;
}

void GameCatalogueTest::refusedBindingStoresNothing()
{
    QFETCH(QString, fileName);
    QFETCH(bool, create);
    QFETCH(QString, message);
    if (create)
        createFile(file(fileName));

    ClientProvider provider;
    // Keeps the whole list, so the later comparison would reveal a change in any entry, not just
    // in cs2.
    const QVariantList before = games(provider);
    QSignalSpy changed(&provider, &Provider::changed);
    QSignalSpy notices(&provider, &Provider::notice);
    provider.bindExecutable(QStringLiteral("cs2"), QUrl::fromLocalFile(file(fileName)));
    QCOMPARE(notices.size(), 1);
    // The message carries the display name CS2, not the id cs2 that was passed in.
    QCOMPARE(notices.constFirst().constFirst().toString(), message.arg(QStringLiteral("CS2")));
    QCOMPARE(changed.size(), 0);
    QCOMPARE(games(provider), before);
    QCOMPARE(storedBindings(), QStringList());

    // An unknown id or a file that is not local is ignored without a word.
    provider.bindExecutable(QStringLiteral("minecraft"), QUrl::fromLocalFile(file(fileName)));
    provider.bindExecutable(QStringLiteral("cs2"),
                            QUrl(QStringLiteral("https://example.com/cs2.exe")));
    // The spy keeps counting over the whole test, so a total of 1 means the last two calls added
    // no notice.
    QCOMPARE(notices.size(), 1);
    QCOMPARE(changed.size(), 0);
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(GameCatalogueTest)
#include "GameCatalogueTest.moc"
