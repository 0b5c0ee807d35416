// Session records, filtering and CSV export of ClientProvider. Sessions are made the real way,
// through the stand-in tunnel engine; a test clock dates them.

#include "EngineFixture.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The notices of exportCsv are compared with these two texts exactly, so a change of wording in
// the provider has to be made here too.
const QString reportSaved = QStringLiteral("گزارش CSV ذخیره شد.");
const QString reportNotSaved = QStringLiteral("ذخیرهٔ گزارش ممکن نبود.");
// The three UTF-8 bytes by which spreadsheet programs recognise the encoding. Without them
// non-Latin text in the report may be shown wrongly.
const QByteArray byteOrderMark("\xEF\xBB\xBF");
// The column names are written without quotes, unlike the cells below them, and each line ends in
// CR LF.
const QByteArray
    csvHeader("games,server,start,duration_s,rtt_ms,direct_ms,jitter_ms,loss_pct,state,source\r\n");

// A file that cannot be opened reads as empty. Tests that expect at least the header therefore
// fail on a missing report.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Builds one entry of the "customGames" setting. The tests vary id, name and path; the other
// values are the same for every game.
QVariantMap customGame(const QString &id, const QString &name, const QString &path)
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("name"), name},
            {QStringLiteral("fa"), QString()},
            {QStringLiteral("color"), QStringLiteral("#674d96")},
            {QStringLiteral("application"), false},
            {QStringLiteral("path"), path},
            {QStringLiteral("installed"), true},
            {QStringLiteral("running"), false},
            {QStringLiteral("covered"), false}};
}

} // namespace

class SessionHistoryTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestEnvironment::isolateSettings(); }

    void recordNamesGamesInCatalogueOrder();
    void sessionStartsAtTheFirstConnectedLine();
    void rttOfZeroIsNotRecorded();
    void exportGuardsEveryFormulaStart_data();
    void exportGuardsEveryFormulaStart();
    void exportWritesTheExactBytes();
    void exportOfAnEmptyHistoryHoldsTheHeaderOnly();
    void exportFailureLeavesTheTargetAlone_data();
    void exportFailureLeavesTheTargetAlone();
    void cutoffIsComparedToTheSecond();
    void filterByGame();
    void historyKeepsTheNewestHundred();

private:
    // Runs one session that comes up at `start` and ends `seconds` later.
    static bool runSession(EngineFixture &f, QDateTime &clock, const QDateTime &start, int seconds,
                           const QString &upCommand);
};

// The caller must already have given the provider a clock that reads this same variable, because
// the session is dated only by assigning to it. Returns false as soon as connecting, coming up or
// ending fails, so callers wrap it in QVERIFY.
bool SessionHistoryTest::runSession(EngineFixture &f, QDateTime &clock, const QDateTime &start,
                                    int seconds, const QString &upCommand)
{
    clock = start;
    // The script is set again for every session, with one line that reports the tunnel as up.
    f.engine.setScript({upCommand});
    if (!f.connectAndGrant())
        return false;
    if (!QTest::qWaitFor([&f] { return f.state() == Provider::Connected; }))
        return false;
    // The clock has to move before the disconnect. Moved afterwards, the session could be recorded
    // with a length of 0 seconds.
    clock = start.addSecs(seconds);
    f.provider->disconnectSession();
    return QTest::qWaitFor([&f] { return f.state() == Provider::Disconnected; });
}

void SessionHistoryTest::recordNamesGamesInCatalogueOrder()
{
    EngineFixture f;
    QSettings settings;
    // This test selects dota in addition to cs2, so it gives dota a launch file of its own.
    settings.setValue(QStringLiteral("executables/dota"),
                      EngineFixture::makeLaunchFile(QStringLiteral("dota.exe")));
    // Selected in the opposite order to the catalogue, so the two orders can be told apart in the
    // record.
    settings.setValue(QStringLiteral("selectedGames"),
                      QStringList{QStringLiteral("dota"), QStringLiteral("cs2")});
    f.start();
    QDateTime clock;
    f.provider->setClock([&clock] { return clock; });
    QVERIFY(runSession(f, clock, QDateTime(QDate(2025, 3, 4), QTime(21, 15, 7)), 5,
                       StandinEngine::printConnected(18, 0)));

    const QVariantMap record = f.sessions().first().toMap();
    // The names follow the catalogue, but gameIds below keeps the order of selection.
    QCOMPARE(record.value(QStringLiteral("games")).toString(), QStringLiteral("CS2, Dota 2"));
    QCOMPARE(record.value(QStringLiteral("gameIds")).toStringList(),
             (QStringList{QStringLiteral("dota"), QStringLiteral("cs2")}));
    // Local time to the second, with no time zone.
    QCOMPARE(record.value(QStringLiteral("start")).toString(),
             QStringLiteral("2025-03-04T21:15:07"));
    QCOMPARE(record.value(QStringLiteral("seconds")).toLongLong(), 5);
    QCOMPARE(record.value(QStringLiteral("state")).toString(),
             QStringLiteral("پایان‌یافته"));
    QCOMPARE(record.value(QStringLiteral("source")).toString(), QStringLiteral("WireGuard"));
}

// Later "connected" lines refresh the figures; the session still started at the first.
void SessionHistoryTest::sessionStartsAtTheFirstConnectedLine()
{
    EngineFixture f;
    f.start();
    const QDateTime base(QDate(2025, 3, 4), QTime(21, 0));
    int readings = 0;
    // Every reading is a minute later than the one before: 21:01, then 21:02. The recorded start
    // therefore tells which reading was used.
    f.provider->setClock([&] { return base.addSecs(60 * ++readings); });
    // The two lines differ in round trip, so a gateway value of 35 shows that the second has been
    // handled before the disconnect.
    f.engine.setScript(
        {StandinEngine::printConnected(20, 0), StandinEngine::printConnected(35, 2.5)});
    QVERIFY(f.connectAndGrant());
    QTRY_COMPARE(f.model().value(QStringLiteral("gateway")).toMap().value(QStringLiteral("rtt")),
                 QVariant(35));
    f.provider->disconnectSession();
    QTRY_COMPARE(f.state(), int(Provider::Disconnected));

    const QVariantMap record = f.sessions().first().toMap();
    // 21:01 is the first reading. A start taken again at the second line would be later.
    QCOMPARE(record.value(QStringLiteral("start")).toString(),
             base.addSecs(60).toString(Qt::ISODate));
    // Unlike the start, the round trip is that of the latest line, 35 and not 20.
    QCOMPARE(record.value(QStringLiteral("rtt")), QVariant(35));
}

// Only a round trip longer than 0 ms is a measurement.
void SessionHistoryTest::rttOfZeroIsNotRecorded()
{
    EngineFixture f;
    f.start();
    // The session comes up normally with a round trip of 0, and its record must hold null instead
    // of that number.
    QVERIFY(f.connectUp(0));
    f.provider->disconnectSession();
    QTRY_COMPARE(f.state(), int(Provider::Disconnected));
    QVERIFY(f.sessions().first().toMap().value(QStringLiteral("rtt")).isNull());
}

void SessionHistoryTest::exportGuardsEveryFormulaStart_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("cell");
    // The cell is the name in double quotes, with an apostrophe put before a first character that
    // could make a spreadsheet read it as a formula. So =1+2 becomes "'=1+2".
    QTest::newRow("equals sign") << "=1+2" << QByteArray("\"'=1+2\"");
    QTest::newRow("plus sign") << "+1" << QByteArray("\"'+1\"");
    QTest::newRow("minus sign") << "-1" << QByteArray("\"'-1\"");
    QTest::newRow("at sign") << "@SUM(A1)" << QByteArray("\"'@SUM(A1)\"");
    // A leading tab, carriage return or line feed gets the apostrophe as well and stays in the
    // cell unchanged.
    QTest::newRow("tab") << "\tGame" << QByteArray("\"'\tGame\"");
    QTest::newRow("carriage return") << "\rGame" << QByteArray("\"'\rGame\"");
    QTest::newRow("line feed") << "\nGame" << QByteArray("\"'\nGame\"");
    // Only the first character decides: an equals sign further on changes nothing, nor does one
    // after a blank in the next row.
    QTest::newRow("sign inside") << "A=1" << QByteArray("\"A=1\"");
    QTest::newRow("blank first") << " =1" << QByteArray("\" =1\"");
}

void SessionHistoryTest::exportGuardsEveryFormulaStart()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, cell);

    EngineFixture f;
    const QString id = QStringLiteral("local:game");
    QSettings settings;
    settings.setValue(QStringLiteral("customGames"),
                      QVariantList{customGame(
                          id, name, EngineFixture::makeLaunchFile(QStringLiteral("game.exe")))});
    // The added game is the only one selected, so its name alone makes up the games cell.
    settings.setValue(QStringLiteral("selectedGames"), QStringList{id});
    f.start();
    QVERIFY(f.connectUp());
    f.provider->disconnectSession();
    QTRY_COMPARE(f.state(), int(Provider::Disconnected));

    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("report.csv"));
    // An empty game and 0 days switch both filters off, so the session is exported whatever its
    // date.
    f.provider->exportCsv(QUrl::fromLocalFile(target), QString(), 0);
    // Cuts off the byte order mark and the header, which leaves the session's line.
    const QByteArray line = readFile(target).mid(byteOrderMark.size() + csvHeader.size());
    // The server cell is part of the comparison, so extra characters at the end of the games cell
    // would be noticed. The rest of the line holds times and is not compared.
    QVERIFY2(line.startsWith(cell + ",\"n1\","), line.constData());
}

void SessionHistoryTest::exportWritesTheExactBytes()
{
    EngineFixture f;
    const QString formulaId = QStringLiteral("local:formula");
    const QString quoteId = QStringLiteral("local:quote");
    QSettings settings;
    settings.setValue(
        QStringLiteral("customGames"),
        QVariantList{customGame(formulaId, QStringLiteral("=SUM(A1)"),
                                EngineFixture::makeLaunchFile(QStringLiteral("formula.exe"))),
                     customGame(quoteId, QStringLiteral("Say \"hi\""),
                                EngineFixture::makeLaunchFile(QStringLiteral("quote.exe")))});
    // Selected in reverse, yet the report names the formula game first, in the order in which the
    // games were added.
    settings.setValue(QStringLiteral("selectedGames"), QStringList{quoteId, formulaId});
    f.start({EngineFixture::offeredNode(QStringLiteral("=n2"))});
    QDateTime clock;
    f.provider->setClock([&clock] { return clock; });

    // The 400 milliseconds must not show in the report, which gives 21:15:07.
    const QDateTime first(QDate(2025, 3, 4), QTime(21, 15, 7, 400));
    // This line reports no round trip, so the first session tests the empty rtt cell. The second
    // starts 600 seconds later, at 21:25:07, and reports 35.
    QVERIFY(runSession(f, clock, first, 90, QStringLiteral("print {\"connected\":true}")));
    QVERIFY(runSession(f, clock, first.addSecs(600), 30, StandinEngine::printConnected(35, 0)));
    // The newest session comes first, so the one with the round trip is at the front.
    QVERIFY(f.sessions().first().toMap().value(QStringLiteral("rtt")).isValid());
    QVERIFY(f.sessions().last().toMap().value(QStringLiteral("rtt")).isNull());

    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("report.csv"));
    QFile old(target);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("an older, longer report that must be replaced completely\n");
    old.close();

    f.provider->exportCsv(QUrl::fromLocalFile(target), QString(), 0);
    QCOMPARE(f.notices(), QStringList{reportSaved});
    // The names are joined before they are escaped: one apostrophe for the whole cell because it
    // starts with an equals sign, and each quote of Say "hi" doubled.
    const QByteArray games = "\"'=SUM(A1), Say \"\"hi\"\"\"";
    const QByteArray ended = QStringLiteral("پایان‌یافته").toUtf8();
    // The lines run from newest to oldest, as in the history. Values that were not measured are
    // written as empty quoted cells, so every line keeps its ten columns.
    const QByteArray expected = byteOrderMark + csvHeader + games +
                                ",\"=n2\",\"2025-03-04T21:25:07\",\"30\",\"35\",\"\",\"\",\"\",\"" +
                                ended + "\",\"WireGuard\"\r\n" + games +
                                ",\"=n2\",\"2025-03-04T21:15:07\",\"90\",\"\",\"\",\"\",\"\",\"" +
                                ended + "\",\"WireGuard\"\r\n";
    QCOMPARE(readFile(target), expected);
}

void SessionHistoryTest::exportOfAnEmptyHistoryHoldsTheHeaderOnly()
{
    EngineFixture f;
    f.start();
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("empty.csv"));
    // No sessions is not a failure: the file is still written and the notice still reports
    // success.
    f.provider->exportCsv(QUrl::fromLocalFile(target), QString(), 7);
    QCOMPARE(f.notices(), QStringList{reportSaved});
    QCOMPARE(readFile(target), byteOrderMark + csvHeader);
}

void SessionHistoryTest::exportFailureLeavesTheTargetAlone_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("existing");

    // An empty second column means that there is no file whose content could be compared
    // afterwards.
    QTest::newRow("not a local file")
        << QUrl(QStringLiteral("https://example.com/report.csv")) << QString();
    // Nobody, not even root, can create a file in /proc, so the save file cannot be made
    // beside this existing file.
    QTest::newRow("folder that cannot be written")
        << QUrl::fromLocalFile(QStringLiteral("/proc/version")) << QStringLiteral("/proc/version");
    // The export does not create missing folders.
    QTest::newRow("folder that does not exist")
        << QUrl::fromLocalFile(QStringLiteral("/nonexistent-tovrin-folder/report.csv"))
        << QString();
}

void SessionHistoryTest::exportFailureLeavesTheTargetAlone()
{
    QFETCH(QUrl, url);
    QFETCH(QString, existing);

    EngineFixture f;
    f.start();
    // With a session in the history, the export has a line to write and the failure can only come
    // from the target.
    QVERIFY(f.connectUp());
    f.provider->disconnectSession();
    QTRY_COMPARE(f.state(), int(Provider::Disconnected));

    const QByteArray before = existing.isEmpty() ? QByteArray() : readFile(existing);
    f.provider->exportCsv(url, QString(), 0);
    // The whole list is compared, so exactly one notice is given and none of success.
    QCOMPARE(f.notices(), QStringList{reportNotSaved});
    if (!existing.isEmpty())
        QCOMPARE(readFile(existing), before);
}

void SessionHistoryTest::cutoffIsComparedToTheSecond()
{
    EngineFixture f;
    f.start();
    QDateTime clock;
    f.provider->setClock([&clock] { return clock; });
    // The fraction of 600 milliseconds is what the checks below turn on, since the record keeps
    // 21:15:07 only.
    const QDateTime start(QDate(2025, 3, 4), QTime(21, 15, 7, 600));
    QVERIFY(runSession(f, clock, start, 60, StandinEngine::printConnected(20, 0)));

    clock = start.addDays(7); // 21:15:07.600, seven days later
    QCOMPARE(f.provider->filteredSessions(QString(), 7).size(), 1);
    // The cutoff is now less seven days, cut to the second: 21:15:07.999 still gives 21:15:07,
    // equal to the start, so the session is kept.
    clock = QDateTime(start.date().addDays(7), QTime(21, 15, 7, 999));
    QCOMPARE(f.provider->filteredSessions(QString(), 7).size(), 1);
    // One millisecond later the cutoff is 21:15:08, after the start, and the session drops out.
    clock = QDateTime(start.date().addDays(7), QTime(21, 15, 8));
    QCOMPARE(f.provider->filteredSessions(QString(), 7).size(), 0);
    // 0 days means no limit, not a limit of today.
    QCOMPARE(f.provider->filteredSessions(QString(), 0).size(), 1);

    // The export filters the same way.
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("week.csv"));
    // The clock still stands at 21:15:08, so the seven-day export must leave out the session too.
    f.provider->exportCsv(QUrl::fromLocalFile(target), QString(), 7);
    QCOMPARE(readFile(target), byteOrderMark + csvHeader);
}

void SessionHistoryTest::filterByGame()
{
    EngineFixture f;
    f.start();
    QVERIFY(f.connectUp());
    f.provider->disconnectSession();
    QTRY_COMPARE(f.state(), int(Provider::Disconnected));

    // The whole list is compared, so the filter has to return the records unchanged.
    QCOMPARE(f.provider->filteredSessions(QStringLiteral("cs2"), 0), f.sessions());
    // Game ids are matched with regard to case, and CS2 is the display name here, not the id.
    QCOMPARE(f.provider->filteredSessions(QStringLiteral("CS2"), 0).size(), 0);
    QCOMPARE(f.provider->filteredSessions(QStringLiteral("valorant"), 1).size(), 0);
    // Game and days apply together: the session is of the right game and less than a day old.
    QCOMPARE(f.provider->filteredSessions(QStringLiteral("cs2"), 1).size(), 1);
}

void SessionHistoryTest::historyKeepsTheNewestHundred()
{
    EngineFixture f;
    f.start();
    QDateTime clock;
    f.provider->setClock([&clock] { return clock; });
    const QDateTime first(QDate(2025, 3, 4), QTime(10, 0));
    // One session more than the history holds, each a minute after the last, so every start names
    // its own session.
    for (int i = 0; i < 101; ++i)
        QVERIFY(
            runSession(f, clock, first.addSecs(60 * i), 1, StandinEngine::printConnected(20, 0)));

    const QVariantList sessions = f.sessions();
    QCOMPARE(sessions.size(), 100);
    // The last session, i = 100, started at 11:40 and is at the front.
    QCOMPARE(sessions.first().toMap().value(QStringLiteral("start")).toString(),
             first.addSecs(60 * 100).toString(Qt::ISODate));
    // The oldest one kept is i = 1, from 10:01. The session of 10:00 had to make room.
    QCOMPARE(sessions.last().toMap().value(QStringLiteral("start")).toString(),
             first.addSecs(60).toString(Qt::ISODate));
}

QTEST_GUILESS_MAIN(SessionHistoryTest)
#include "SessionHistoryTest.moc"
