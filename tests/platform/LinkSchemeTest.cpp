// The freedesktop registration of the link scheme: a desktop entry in the user's data folder
// and the default handler in the user's mimeapps.list, which keeps everything else it holds.
#include "platform/LinkScheme.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A missing or unreadable file gives the same empty result as an empty one, so tests that care
// about the difference check for existence separately.
QByteArray fileText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writing replaces a file by renaming a new one over it, so a file written again is a new one.
ino_t fileNumber(const QString &path)
{
    struct stat info
    {
    };
    // stat() follows links, and 0 stands for a file that is not there.
    return stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

bool writeText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

} // namespace

// Each test registers the scheme for a made-up program path, then reads back the two files that
// the registration leaves in a temporary home. The programs need not exist.
class LinkSchemeTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void execLineQuotesTheProgram_data();
    void execLineQuotesTheProgram();
    void programWithLineBreakIsRefused();
    void defaultHandlerKeepsTheRestOfTheList_data();
    void defaultHandlerKeepsTheRestOfTheList();
    void onlyAChangedRegistrationIsWritten();
    void linkedListIsWrittenWhereItPoints();
    void unreadableListIsLeftAlone();

private:
    QString entryPath() const
    {
        return folders->filePath(QStringLiteral("data/applications/tovrin-link.desktop"));
    }
    QString defaultsPath() const
    {
        return folders->filePath(QStringLiteral("config/mimeapps.list"));
    }

    std::unique_ptr<QTemporaryDir> folders;
};

void LinkSchemeTest::initTestCase()
{
    TestEnvironment::isolateSettings();
}

// Runs before each test and each data row, so every registration starts without an entry or a
// list. The variables are set anew each time, which means the registration has to follow their
// current values rather than remember the first ones.
void LinkSchemeTest::init()
{
    folders = std::make_unique<QTemporaryDir>();
    QVERIFY(folders->isValid());
    qputenv("XDG_DATA_HOME", folders->filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", folders->filePath(QStringLiteral("config")).toLocal8Bit());
}

void LinkSchemeTest::execLineQuotesTheProgram_data()
{
    QTest::addColumn<QByteArray>("program");
    QTest::addColumn<QByteArray>("exec");
    QTest::newRow("plain") << QByteArray("/opt/tovrin/tovrin-desktop")
                           << QByteArray(R"(Exec="/opt/tovrin/tovrin-desktop" %u)");
    QTest::newRow("blank") << QByteArray("/home/u/My Apps/tovrin-desktop")
                           << QByteArray(R"(Exec="/home/u/My Apps/tovrin-desktop" %u)");
    // A percent sign starts a field code in an Exec line, as in the %u that receives the link, so
    // a literal one is doubled.
    QTest::newRow("percent") << QByteArray("/opt/100%/tovrin")
                             << QByteArray(R"(Exec="/opt/100%%/tovrin" %u)");
    // Two layers of escaping meet here. Quoting the argument turns $ into \$, and the desktop
    // entry's own string escaping then doubles that backslash, so the file holds \\$.
    QTest::newRow("dollar and backtick")
        << QByteArray("/opt/$x`y`/tovrin") << QByteArray(R"(Exec="/opt/\\$x\\`y\\`/tovrin" %u)");
    QTest::newRow("quote and backslash")
        << QByteArray(R"(/opt/a"b\c/tovrin)") << QByteArray(R"(Exec="/opt/a\\"b\\\\c/tovrin" %u)");
    QTest::newRow("Persian folder")
        << QByteArray("/home/u/برنامه/tovrin") << QByteArray("Exec=\"/home/u/برنامه/tovrin\" %u");
}

void LinkSchemeTest::execLineQuotesTheProgram()
{
    QFETCH(QByteArray, program);
    QFETCH(QByteArray, exec);
    QVERIFY(platform::registerLinkScheme(program.toStdString()));
    const QByteArray entry = fileText(entryPath());
    // The line breaks on both sides make this a match of the whole line, so extra text before or
    // after the command would fail.
    QVERIFY2(entry.contains('\n' + exec + '\n'), entry.constData());
    QVERIFY(entry.startsWith("[Desktop Entry]\n"));
    QVERIFY(entry.contains("\nMimeType=x-scheme-handler/tovrin;\n"));
}

void LinkSchemeTest::programWithLineBreakIsRefused()
{
    // Written out as it is, the line break would end the Exec line and start a second one with
    // another program. The call must fail and leave no entry behind.
    QVERIFY(!platform::registerLinkScheme("/opt/a\nExec=/bin/evil/tovrin"));
    QVERIFY(!QFile::exists(entryPath()));
}

void LinkSchemeTest::defaultHandlerKeepsTheRestOfTheList_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    const QByteArray handler("x-scheme-handler/tovrin=tovrin-link.desktop\n");
    QTest::newRow("no list") << QByteArray() << "[Default Applications]\n" + handler;
    // The new group goes to the end, set off by one blank line.
    QTest::newRow("other groups only")
        << QByteArray("[Added Associations]\ntext/plain=gedit.desktop;\n")
        << "[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default Applications]\n" + handler;
    // The handler goes to the end of its group, directly above the next header. The blank line
    // that closed the group stays where it was and so ends up above the handler.
    QTest::newRow("defaults without ours")
        << QByteArray("[Default Applications]\ntext/html=firefox.desktop\n\n[Added "
                      "Associations]\nimage/png=eog.desktop;\n")
        << "[Default Applications]\ntext/html=firefox.desktop\n\n" + handler +
               "[Added Associations]\nimage/png=eog.desktop;\n";
    // The first line with the key is replaced in place, even with blanks around its equals sign,
    // and the later one is removed.
    QTest::newRow("ours replaced, duplicates dropped")
        << QByteArray("[Default Applications]\nx-scheme-handler/tovrin = old.desktop\n"
                      "text/html=firefox.desktop\nx-scheme-handler/tovrin=other.desktop\n")
        << "[Default Applications]\n" + handler + "text/html=firefox.desktop\n";
    // The key counts only inside [Default Applications]; the same key under [Added Associations]
    // is the user's and must survive.
    QTest::newRow("same key in another group stays")
        << QByteArray("[Added Associations]\nx-scheme-handler/tovrin=old.desktop;\n")
        << "[Added Associations]\nx-scheme-handler/tovrin=old.desktop;\n\n[Default "
           "Applications]\n" +
               handler;
}

void LinkSchemeTest::defaultHandlerKeepsTheRestOfTheList()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    // Without earlier text even the config folder is missing, so the registration has to create
    // it.
    if (!before.isEmpty()) {
        QVERIFY(QDir().mkpath(folders->filePath(QStringLiteral("config"))));
        QVERIFY(writeText(defaultsPath(), before));
    }
    QVERIFY(platform::registerLinkScheme("/opt/tovrin/tovrin-desktop"));
    QCOMPARE(fileText(defaultsPath()), after);
    // A second registration must find its own line and change nothing, neither repeating the
    // handler nor adding another blank line.
    QVERIFY(platform::registerLinkScheme("/opt/tovrin/tovrin-desktop"));
    QCOMPARE(fileText(defaultsPath()), after);
}

// Every start registers the scheme; only what changed is written, and a program that moved is
// still followed.
void LinkSchemeTest::onlyAChangedRegistrationIsWritten()
{
    QVERIFY(platform::registerLinkScheme("/opt/tovrin/tovrin-desktop"));
    const ino_t entry = fileNumber(entryPath());
    const ino_t defaults = fileNumber(defaultsPath());
    // Two missing files would both have number 0 and compare as equal below, so both must exist
    // first.
    QVERIFY(entry && defaults);

    QVERIFY(platform::registerLinkScheme("/opt/tovrin/tovrin-desktop"));
    QCOMPARE(fileNumber(entryPath()), entry);
    QCOMPARE(fileNumber(defaultsPath()), defaults);

    QVERIFY(platform::registerLinkScheme("/srv/tovrin/tovrin-desktop"));
    QVERIFY(fileText(entryPath()).contains("\nExec=\"/srv/tovrin/tovrin-desktop\" %u\n"));
    // The new file exists beside the old one until the rename, so the two cannot share a number.
    QVERIFY(fileNumber(entryPath()) != entry);
    // The list names the desktop entry, not the program, so a moved program leaves it unchanged.
    QCOMPARE(fileNumber(defaultsPath()), defaults);
}

// A mimeapps.list kept elsewhere and linked into the configuration folder stays a link.
void LinkSchemeTest::linkedListIsWrittenWhereItPoints()
{
    const QString kept = folders->filePath(QStringLiteral("dotfiles/mimeapps.list"));
    QVERIFY(QDir().mkpath(folders->filePath(QStringLiteral("dotfiles"))));
    QVERIFY(QDir().mkpath(folders->filePath(QStringLiteral("config"))));
    QVERIFY(writeText(kept, "[Default Applications]\ntext/html=firefox.desktop\n"));
    QVERIFY(QFile::link(kept, defaultsPath()));

    QVERIFY(platform::registerLinkScheme("/opt/tovrin/tovrin-desktop"));
    // Renaming a new file over the link itself would have left a plain file here and the kept list
    // without the handler.
    QVERIFY(QFileInfo(defaultsPath()).isSymLink());
    QCOMPARE(fileText(kept), QByteArray("[Default Applications]\ntext/html=firefox.desktop\n"
                                        "x-scheme-handler/tovrin=tovrin-link.desktop\n"));
}

// A mimeapps.list the user cannot read is kept as it is, not replaced by one holding only our
// line. Root reads every file, so the registration runs in a child as another user, who owns
// the folders but whose list has no read permission.
void LinkSchemeTest::unreadableListIsLeftAlone()
{
    if (geteuid() != 0)
        QSKIP("playing another user needs root");
    constexpr uid_t other = 65534;
    const QByteArray kept("[Default Applications]\ntext/html=firefox.desktop\n");
    QVERIFY(QDir().mkpath(folders->filePath(QStringLiteral("config"))));
    QVERIFY(QDir().mkpath(folders->filePath(QStringLiteral("data"))));
    QVERIFY(writeText(defaultsPath(), kept));
    // The other user owns the folders too, so that a failure comes from the unreadable list and
    // not from a folder it cannot enter or write to.
    for (const QString &path : {folders->path(), folders->filePath(QStringLiteral("config")),
                                folders->filePath(QStringLiteral("data")), defaultsPath()})
        QCOMPARE(chown(QFile::encodeName(path).constData(), other, other), 0);
    QCOMPARE(chmod(QFile::encodeName(defaultsPath()).constData(), 0), 0);

    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // The groups are dropped before the user, because after setuid() the process no longer has
        // the right to change them.
        const bool switched =
            setgroups(0, nullptr) == 0 && setgid(other) == 0 && setuid(other) == 0;
        // _exit() skips destructors and exit handlers, so the child neither reports test results
        // nor removes the temporary folder the parent still uses. Status 2 keeps a failed switch
        // of user apart from a refused registration, 1.
        _exit(switched ? (platform::registerLinkScheme("/opt/tovrin/tovrin-desktop") ? 0 : 1) : 2);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 1); // the registration reports that it could not be made

    // The parent is still root and can read the list despite its mode of 0.
    QCOMPARE(fileText(defaultsPath()), kept);
    // The desktop entry is written all the same; only the default handler could not be set.
    QVERIFY(QFile::exists(entryPath()));
}

QTEST_GUILESS_MAIN(LinkSchemeTest)
#include "LinkSchemeTest.moc"
