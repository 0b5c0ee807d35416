// The cap on the tunnel engine's output: whole lines up to the limit, nothing kept beyond it.

#include "provider/StatusLines.h"

#include <QTest>

// Feeds a fresh StatusLines the successive reads of a row, joins what take() returns, and compares
// the finished lines and the overflow flag with the expected ones. A line counts only once its
// newline has arrived, so the rows cut similar text at different places. After the comparison
// clear() must make the object usable again, even when the row ended in an overflow.
class StatusLinesTest : public QObject
{
    Q_OBJECT

private slots:
    void cutsAndCapsLines_data();
    void cutsAndCapsLines();
};

void StatusLinesTest::cutsAndCapsLines_data()
{
    QTest::addColumn<QByteArrayList>("reads");
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<bool>("overflowed");

    const QByteArray full(StatusLines::lineLimit, 'x');
    QTest::newRow("two lines in one read")
        << QByteArrayList{"a\nb\n"} << QByteArrayList{"a", "b"} << false;
    QTest::newRow("a line across reads") << QByteArrayList{"{\"conn", "ected\":true}\n{"}
                                         << QByteArrayList{"{\"connected\":true}"} << false;
    QTest::newRow("empty line") << QByteArrayList{"\n"} << QByteArrayList{""} << false;
    QTest::newRow("a line at the limit")
        << QByteArrayList{full.left(10), full.mid(10) + "\n"} << QByteArrayList{full} << false;
    QTest::newRow("a longer whole line is dropped")
        << QByteArrayList{full + "y\nok\n"} << QByteArrayList{"ok"} << false;
    QTest::newRow("a longer line across reads is dropped")
        << QByteArrayList{full.left(10), full.mid(10) + "y\nok\n"} << QByteArrayList{"ok"} << false;
    // The first read leaves an unfinished tail of exactly lineLimit bytes, and the "y" takes it
    // past the limit with no newline in sight. From there on even the complete "ok" is not
    // returned.
    QTest::newRow("an unfinished line past the limit")
        << QByteArrayList{"a\n" + full, "y", "\nok\n"} << QByteArrayList{"a"} << true;
}

void StatusLinesTest::cutsAndCapsLines()
{
    QFETCH(QByteArrayList, reads);
    QFETCH(QByteArrayList, lines);
    QFETCH(bool, overflowed);

    StatusLines output;
    QByteArrayList taken;
    for (const QByteArray &read : reads)
        taken += output.take(read);
    QCOMPARE(taken, lines);
    QCOMPARE(output.overflowed(), overflowed);

    output.clear();
    QCOMPARE(output.take("next\n"), QByteArrayList{"next"});
}

QTEST_GUILESS_MAIN(StatusLinesTest)
#include "StatusLinesTest.moc"
