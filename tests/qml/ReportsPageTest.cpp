// The Reports page over a session history made the real way (connecting and disconnecting
// through the stand-in tunnel engine, dated by the provider's clock): the period and game
// filters, the averages, the comparison chart, the session list and the CSV export through
// the save dialog.
#include "LiveClient.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <memory>

namespace {

const QString noSessions = QStringLiteral("نشستی در این بازه و فیلتر پیدا نشد.");
const QString reportSaved = QStringLiteral("گزارش CSV ذخیره شد.");
// A byte order mark, the column names and a CRLF: the whole export when no session matches.
const QByteArray csvHeader = "\xEF\xBB\xBF"
                             "games,server,start,duration_s,rtt_ms,direct_ms,jitter_ms,loss_pct,"
                             "state,source\r\n";
const QStringList averageCards{"reportsAverageRtt", "reportsAverageJitter", "reportsAverageLoss",
                               "reportsAverageDuration"};

// "Now" for the filters; the sessions are dated back from it.
const QDateTime now(QDate(2025, 3, 20), QTime(12, 0));

// One session to file and, at the same time, the source of what the page should show for it. The
// label exists for the tests alone: the data rows name sessions by it.
struct Session
{
    QString label;
    // The catalogue id; listLine() turns it into the name that the page shows.
    QString game;
    QString node;
    qint64 ago; // seconds before now
    int seconds;
    int rtt; // 0: the engine reports none
};

// Filed in this order, so the last is the newest.
const QList<Session> history{
    {"old", "cs2", "n1", 10 * 86400, 10, 90},      {"three days", "cs2", "n1", 3 * 86400, 60, 40},
    {"two days", "cs2", "n1", 2 * 86400, 120, 50}, {"one day", "cs2", "n1", 86400, 30, 0},
    {"dota", "dota", "n2", 12 * 3600, 45, 200},
};

// The label has to be one of those in history, since the search result is used without a check for
// the end.
const Session &session(const QString &label)
{
    return *std::find_if(history.begin(), history.end(),
                         [&](const Session &entry) { return entry.label == label; });
}

QString upLine(const Session &entry)
{
    return entry.rtt > 0 ? StandinEngine::printConnected(entry.rtt, 0)
                         : QStringLiteral("print {\"connected\":true}");
}

// The text of one row in the session list, with the start worked out from the fixed "now": "dota",
// 12 hours back, gives 2025-03-20T00:00:00. A game other than cs2 is named Dota 2, so a third game
// in history needs a case of its own here.
QString listLine(const Session &entry)
{
    const QString name = entry.game == "cs2" ? QStringLiteral("CS2") : QStringLiteral("Dota 2");
    return name + "  ·  " + entry.node + "  ·  " + now.addSecs(-entry.ago).toString(Qt::ISODate) +
           "  ·  " + QString::number(entry.seconds) + " s  ·  " +
           QStringLiteral("پایان‌یافته") + "  ·  WireGuard";
}

// Gives an empty array when the file cannot be opened, so two missing files compare equal. A
// caller that compares files needs another check that something was written.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The item has to exist on the open page, as the pointer is used unchecked.
QString text(QmlHarness &harness, const QString &name)
{
    return harness.item(name)->property("text").toString();
}

QString cardValue(QmlHarness &harness, const QString &name)
{
    return harness.item(name)->property("value").toString();
}

// Reads the rows in the order of the container's children, so that a comparison also checks the
// sorting.
QStringList sessionLines(QmlHarness &harness)
{
    QStringList lines;
    for (QQuickItem *line : harness.item(QStringLiteral("reportsSessions"))->childItems())
        if (line->isVisible() && line->property("text").isValid()) // not the repeater
            lines.append(line->property("text").toString());
    return lines;
}

// The chart's values as text, "-" for an entry that is not a number.
QStringList chartValues(QmlHarness &harness)
{
    QStringList values;
    // A session without a measurement stays in the list as a null value, which keeps the number of
    // entries equal to the number of sessions compared.
    for (const QVariant &value :
         harness.item(QStringLiteral("reportsChart"))->property("values").toList())
        values.append(value.isNull() ? QStringLiteral("-") : value.toString());
    return values;
}

// Chooses an entry of a drop-down, by index or by value.
void choose(QmlHarness &harness, const char *name, int index)
{
    harness.find(QString::fromLatin1(name))->setProperty("currentIndex", index);
}

// Looks the index up by value, so a test does not depend on the order of the catalogue. The index
// stays -1 when the value is not found. A failed check is recorded but leaves just this function;
// the calling test runs on.
void chooseValue(QmlHarness &harness, const char *name, const QVariant &value)
{
    QObject *box = harness.find(QString::fromLatin1(name));
    int index = -1;
    QMetaObject::invokeMethod(box, "indexOfValue", Q_RETURN_ARG(int, index),
                              Q_ARG(QVariant, value));
    QVERIFY2(index >= 0, qPrintable(value.toString()));
    box->setProperty("currentIndex", index);
}

// Saves the report through the page's dialog, as if the user had chosen `target` in it.
void exportThroughTheDialog(QmlHarness &harness, const QString &target)
{
    QObject *dialog =
        harness.openFileDialog(QStringLiteral("reportsExport"), QStringLiteral("csvSaveDialog"),
                               QUrl::fromLocalFile(target));
    QVERIFY(dialog);
    // Accepting hides the dialog at once, which the next check relies on. The file and the notice
    // may come later, so callers wait for them.
    QMetaObject::invokeMethod(dialog, "accept");
    QVERIFY(!dialog->property("visible").toBool());
}

} // namespace

// The filter rows share one client, because filing the history means running five sessions through
// the engine. The other tests make a client of their own: one needs an empty history, the other
// its own text scale.
class ReportsPageTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestEnvironment::isolateSettings(); }
    void cleanupTestCase() { filled.reset(); }

    void anEmptyHistoryShowsDashesAndExportsTheHeader();
    void filtersFollowThePeriodAndTheGame_data();
    void filtersFollowThePeriodAndTheGame();
    void theDropDownsShowEveryEntryWhole_data();
    void theDropDownsShowEveryEntryWhole();

private:
    // The client with the whole history filed, on the Reports page; made once.
    LiveClient *filledClient();

    // Null until the whole history has been filed and the page is open.
    std::unique_ptr<LiveClient> filled;
};

void ReportsPageTest::anEmptyHistoryShowsDashesAndExportsTheHeader()
{
    LiveClient client;
    QVERIFY(client.start());
    QVERIFY(client.open(5));
    QmlHarness &ui = client.harness;
    QVERIFY(ui.item("reportsNoSessions")->isVisible());
    QCOMPARE(text(ui, "reportsNoSessions"), noSessions);
    QVERIFY(sessionLines(ui).isEmpty());
    // Without sessions there is nothing to average, so each card has to show a dash instead of a
    // zero.
    for (const QString &card : averageCards)
        QCOMPARE(cardValue(ui, card), QStringLiteral("—"));
    QVERIFY(chartValues(ui).isEmpty());
    QCOMPARE(text(ui, "reportsComparisonTitle"),
             QStringLiteral("مقایسهٔ RTT تا یک گیت‌وی  —"));

    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("empty.csv"));
    exportThroughTheDialog(ui, target);
    // The notice is waited for before the file is read, as it tells that saving is done.
    QTRY_COMPARE(ui.toastMessage(), reportSaved);
    QCOMPARE(readFile(target), csvHeader);
    QCOMPARE(ui.warnings(), QStringList());
}

// Builds the client in a local pointer and keeps it only when every step worked. After a failure
// it returns null, the partly filled client is destroyed, and the next data row starts again from
// nothing.
LiveClient *ReportsPageTest::filledClient()
{
    if (filled)
        return filled.get();
    auto client = std::make_unique<LiveClient>(QStringList{"n1", "n2"});
    if (!client->start())
        return nullptr;
    ClientProvider &provider = *client->harness.provider;
    for (const Session &entry : history) {
        // The earlier entries run with cs2, selected from the start, so this switches the
        // selection to dota alone. Toggling reverses the current state: a second dota entry, or a
        // cs2 entry after this one, would run with the wrong game.
        if (entry.game == "dota") {
            provider.bindExecutable("dota",
                                    QUrl::fromLocalFile(EngineFixture::makeLaunchFile("dota.exe")));
            provider.toggleGame("cs2");
            provider.toggleGame("dota");
        }
        provider.selectServer(entry.node);
        // Sessions run from the oldest to the newest, so the provider's clock moves forward from
        // one to the next.
        if (!client->runSession(now.addSecs(-entry.ago), entry.seconds, upLine(entry)))
            return nullptr;
    }
    // Set after the last session and before the page opens, so that the periods are counted back
    // from the same moment as the dates in history.
    client->clock = now;
    if (!client->open(5))
        return nullptr;
    filled = std::move(client);
    return filled.get();
}

void ReportsPageTest::filtersFollowThePeriodAndTheGame_data()
{
    QTest::addColumn<int>("days");
    QTest::addColumn<QString>("game");
    QTest::addColumn<QStringList>("shown"); // newest first
    // A negative mean stands for "no value" and is expected as a dash.
    QTest::addColumn<double>("rttMean");
    QTest::addColumn<double>("secondsMean");
    QTest::addColumn<QString>("node");
    QTest::addColumn<QStringList>("chart"); // oldest first

    // "one day" has no measured time, so the RTT mean is (90 + 40 + 50 + 200) / 4 = 95, while its
    // duration counts: (10 + 60 + 120 + 30 + 45) / 5 = 53. The chart compares sessions through one
    // gateway, that of the newest session shown, here n2 with a single value.
    QTest::newRow("everything") << 0 << QString()
                                << QStringList{"dota", "one day", "two days", "three days", "old"}
                                << 95.0 << 53.0 << "n2" << QStringList{"200"};
    // "old" lies 10 days back and drops out: 290 / 3 for the RTT and 255 / 4 = 63.75 for the
    // duration.
    QTest::newRow("seven days") << 7 << QString()
                                << QStringList{"dota", "one day", "two days", "three days"}
                                << 290.0 / 3 << 63.75 << "n2" << QStringList{"200"};
    // With dota filtered out the newest session is "one day" on n1, so the chart moves to that
    // gateway and runs from the oldest, with "-" for the unmeasured session. The means are 180 / 3
    // = 60 and 220 / 4 = 55.
    QTest::newRow("one game") << 0 << "cs2"
                              << QStringList{"one day", "two days", "three days", "old"} << 60.0
                              << 55.0 << "n1" << QStringList{"90", "40", "50", "-"};
    // Both filters together leave (40 + 50) / 2 = 45 and (60 + 120 + 30) / 3 = 70.
    QTest::newRow("seven days and one game")
        << 7 << "cs2" << QStringList{"one day", "two days", "three days"} << 45.0 << 70.0 << "n1"
        << QStringList{"40", "50", "-"};
    QTest::newRow("thirty days and the other game")
        << 30 << "dota" << QStringList{"dota"} << 200.0 << 45.0 << "n2" << QStringList{"200"};
    // A game of the catalogue that was never played: no rows, no means and no gateway to name.
    QTest::newRow("a game without sessions")
        << 0 << "valorant" << QStringList{} << -1.0 << -1.0 << QString() << QStringList{};
}

void ReportsPageTest::filtersFollowThePeriodAndTheGame()
{
    QFETCH(int, days);
    QFETCH(QString, game);
    QFETCH(QStringList, shown);
    QFETCH(double, rttMean);
    QFETCH(double, secondsMean);
    QFETCH(QString, node);
    QFETCH(QStringList, chart);

    LiveClient *client = filledClient();
    QVERIFY(client);
    QmlHarness &ui = client->harness;
    // The client is shared, so warnings from filling it or from an earlier row must not count
    // against this one.
    ui.log.clear();
    // The list repeats the order of the entries in the drop-down, so 7 days becomes index 1.
    choose(ui, "reportsPeriod", QList<int>{0, 7, 30}.indexOf(days));
    chooseValue(ui, "reportsGame", game);

    QStringList expectedLines;
    for (const QString &label : shown)
        expectedLines.append(listLine(session(label)));
    // Compared without waiting: the page has to follow a filter as soon as it changes.
    QCOMPARE(sessionLines(ui), expectedLines);
    QCOMPARE(ui.item("reportsNoSessions")->isVisible(), shown.isEmpty());
    // A change to the catalogue that leaves every name and id as it was keeps the choices.
    client->harness.provider->bindExecutable(
        QStringLiteral("pubg"), QUrl::fromLocalFile(EngineFixture::makeLaunchFile(
                                    QString::fromLatin1(QTest::currentDataTag()) + ".exe")));
    // The data tag in the file name gives each row a different launch file, so the catalogue
    // really changes every time. If that reset a drop-down, the list would no longer match the
    // filters.
    QCOMPARE(sessionLines(ui), expectedLines);

    // One decimal for times and none for durations: 290 / 3 reads "96.7 ms", and 63.75 reads "64
    // s".
    QCOMPARE(cardValue(ui, "reportsAverageRtt"),
             rttMean < 0 ? QStringLiteral("—") : QString::number(rttMean, 'f', 1) + " ms");
    QCOMPARE(cardValue(ui, "reportsAverageDuration"),
             secondsMean < 0 ? QStringLiteral("—") : QString::number(secondsMean, 'f', 0) + " s");
    QCOMPARE(cardValue(ui, "reportsAverageJitter"), QStringLiteral("—"));
    QCOMPARE(cardValue(ui, "reportsAverageLoss"), QStringLiteral("—"));
    QCOMPARE(chartValues(ui), chart);
    QCOMPARE(text(ui, "reportsComparisonTitle"),
             QStringLiteral("مقایسهٔ RTT تا یک گیت‌وی  ") +
                 (node.isEmpty() ? "—" : node));

    // The dialog's export holds exactly what the provider writes for the same filters.
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("report.csv"));
    exportThroughTheDialog(ui, target);
    QTRY_VERIFY(QFile::exists(target));
    const QString reference = folder.filePath(QStringLiteral("reference.csv"));
    // Written by the provider directly with the same game and days, so a difference can come only
    // from what the page passed on.
    client->harness.provider->exportCsv(QUrl::fromLocalFile(reference), game, days);
    QCOMPARE(readFile(target), readFile(reference));
    // One line per session and one for the header, so 6 for "everything". This also rules out that
    // the two files matched because both were empty.
    QCOMPARE(readFile(target).count("\r\n"), shown.size() + 1);
    QCOMPARE(ui.warnings(), QStringList());
}

void ReportsPageTest::theDropDownsShowEveryEntryWhole_data()
{
    QTest::addColumn<int>("scale");
    QTest::newRow("100") << 100;
    QTest::newRow("130") << 130;
}

// Each drop-down is as wide as its longest entry, so that every choice shows whole, and the
// row still fits the page.
void ReportsPageTest::theDropDownsShowEveryEntryWhole()
{
    QFETCH(int, scale);
    LiveClient client;
    QVERIFY(client.start());
    // Saved before the page is opened, so that the page is laid out at this scale.
    client.harness.provider->savePreferences(false, scale);
    QQuickItem *page = client.open(5);
    QVERIFY(page);
    QmlHarness &ui = client.harness;
    for (const char *name : {"reportsPeriod", "reportsGame"}) {
        QQuickItem *box = ui.item(QString::fromLatin1(name));
        // The part of the drop-down that shows the current entry; its "truncated" property tells
        // whether the text was cut.
        auto *shown = box->property("contentItem").value<QQuickItem *>();
        const int count = box->property("count").toInt();
        // Guards the loop below, which would pass without checking anything if the drop-down were
        // empty.
        QVERIFY(count >= 3);
        for (int index = 0; index < count; ++index) {
            box->setProperty("currentIndex", index);
            // Layout work is put off until the items are polished, so without the wait the check
            // could still see the state of the entry before.
            QVERIFY(QQuickTest::qWaitForPolish(ui.window()));
            QVERIFY2(!shown->property("truncated").toBool(),
                     qPrintable(shown->property("text").toString()));
        }
        // The box may sit inside nested layouts, so its rectangle is mapped to the page before the
        // edges are compared.
        const QRectF place = box->mapRectToItem(page, QRectF(0, 0, box->width(), box->height()));
        QVERIFY2(place.left() >= 0 && place.right() <= page->width(), name);
    }
    QCOMPARE(ui.warnings(), QStringList());
}

QTEST_MAIN(ReportsPageTest)
#include "ReportsPageTest.moc"
