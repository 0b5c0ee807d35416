/*
 * Checks the Persian text that PersianFormat makes from numbers, byte counts and durations. A
 * function ending in _data fills a table of inputs and expected strings, and Qt Test then calls
 * the function of the same name once for each row, where QFETCH reads the values by column name
 * and type. Many rows sit just beside a border where the unit or the rounding changes.
 */
#include "app/PersianFormat.h"

#include <QTest>

class PersianFormatTest : public QObject
{
    Q_OBJECT

private slots:
    void figures_data();
    void figures();
    void volume_data();
    void volume();
    void timeLeft_data();
    void timeLeft();
};

void PersianFormatTest::figures_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("fixed");
    QTest::addColumn<QString>("figure");
    QTest::newRow("zero") << 0.0 << 0 << "۰"
                          << "۰";
    QTest::newRow("whole") << 33.0 << 0 << "۳۳"
                           << "۳۳";
    QTest::newRow("one decimal") << 1.5 << 1 << "۱٫۵"
                                 << "۱٫۵";
    // fixed keeps to the decimals it is given, while figure settles its own: 2.24 with 0 decimals
    // becomes 2 from the first and 2.2 from the second.
    QTest::newRow("rounded") << 2.24 << 0 << "۲"
                             << "۲٫۲";
    QTest::newRow("no grouping") << 12345.0 << 0 << "۱۲۳۴۵"
                                 << "۱۲۳۴۵";
    // 0.125 has an exact binary form, so this is a true tie at two decimals, and it has to round
    // up to 0.13.
    QTest::newRow("two decimals") << 0.125 << 2 << "۰٫۱۳"
                                  << "۰٫۱";
}

void PersianFormatTest::figures()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, fixed);
    QFETCH(QString, figure);
    const PersianFormat format;
    QCOMPARE(format.fixed(value, decimals), fixed);
    QCOMPARE(format.figure(value), figure);
}

void PersianFormatTest::volume_data()
{
    QTest::addColumn<double>("bytes");
    QTest::addColumn<QString>("text");
    const double kib = 1024;
    QTest::newRow("0") << 0.0 << "۰ بایت";
    QTest::newRow("1023") << 1023.0 << "۱۰۲۳ بایت";
    QTest::newRow("1024") << kib << "۱٫۰ کیلوبایت";
    QTest::newRow("1536") << 1536.0 << "۱٫۵ کیلوبایت";
    // 10239 / 1024 is 9.999, which rounds to 10 but still shows its decimal, unlike the 15 GiB
    // below.
    QTest::newRow("10 KiB - 1") << 10 * kib - 1 << "۱۰٫۰ کیلوبایت";
    QTest::newRow("15 GiB") << 15 * kib * kib * kib << "۱۵ گیگابایت";
    QTest::newRow("1 TiB") << kib * kib * kib * kib << "۱٫۰ ترابایت";
    QTest::newRow("5 PiB stays in TB") << 5 * kib * kib * kib * kib * kib << "۵۱۲۰ ترابایت";
}

void PersianFormatTest::volume()
{
    QFETCH(double, bytes);
    QFETCH(QString, text);
    QCOMPARE(PersianFormat().volume(bytes), text);
}

void PersianFormatTest::timeLeft_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0.0 << "۰ دقیقه";
    QTest::newRow("1") << 1.0 << "۱ دقیقه";
    QTest::newRow("59") << 59.0 << "۱ دقیقه";
    QTest::newRow("60") << 60.0 << "۱ دقیقه";
    QTest::newRow("61") << 61.0 << "۲ دقیقه";
    // Minutes are rounded up before they are split into hours: 3599 seconds make 60 minutes, so
    // the text says 1 hour and 0 minutes, not 0 hours and 60 minutes.
    QTest::newRow("3599") << 3599.0 << "۱ ساعت و ۰ دقیقه";
    QTest::newRow("3600") << 3600.0 << "۱ ساعت و ۰ دقیقه";
    QTest::newRow("86399") << 86399.0 << "۱ روز و ۰ ساعت";
    QTest::newRow("86400") << 86400.0 << "۱ روز و ۰ ساعت";
    QTest::newRow("90000") << 90000.0 << "۱ روز و ۱ ساعت";
    // Out of range: clamped before the count of minutes is made, never undefined.
    QTest::newRow("negative") << -120.0 << "۰ دقیقه";
    // The expected text fits a ceiling of 1e12 seconds: 11574074 days take 999999993600 of them,
    // and the 6400 left over hold one whole hour.
    QTest::newRow("1e308") << 1e308 << "۱۱۵۷۴۰۷۴ روز و ۱ ساعت";
    QTest::newRow("6e20") << 6e20 << "۱۱۵۷۴۰۷۴ روز و ۱ ساعت";
    QTest::newRow("-1e308") << -1e308 << "۰ دقیقه";
    QTest::newRow("infinity") << qInf() << "۱۱۵۷۴۰۷۴ روز و ۱ ساعت";
    QTest::newRow("NaN") << qQNaN() << "۰ دقیقه";
}

void PersianFormatTest::timeLeft()
{
    QFETCH(double, seconds);
    QFETCH(QString, text);
    QCOMPARE(PersianFormat().timeLeft(seconds), text);
}

QTEST_GUILESS_MAIN(PersianFormatTest)
#include "PersianFormatTest.moc"
