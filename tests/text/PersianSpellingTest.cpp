// Persian words that orthography writes with a zero-width non-joiner (U+200C) but that are
// easy to type joined: a plural "ها" after a word, "می" before a verb, "تر"/"ترین" after an
// adjective, "ای" after a final "ه", "شده" after a word, and a few compounds of the
// interface. After a letter that never joins the next one ("سرورها") nothing is needed.
// Every Persian word of the product's sources (C++ and QML) is checked.
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <algorithm>

namespace {

const QChar nonJoiner(0x200C);

// Words that end like a plural, a comparative or a verb prefix but are single words.
const QSet<QString> singleWords{
    QStringLiteral("تنها"),
    QStringLiteral("رها"),
    QStringLiteral("بها"),
    QStringLiteral("بهتر"),
    QStringLiteral("بهترین"),
    QStringLiteral("بیشتر"),
    QStringLiteral("بیشترین"),
    QStringLiteral("کمتر"),
    QStringLiteral("کمترین"),
    QStringLiteral("فیلتر"),
    QStringLiteral("دفتر"),
    QStringLiteral("متر"),
    QStringLiteral("کیلومتر"),
    QStringLiteral("لیتر"),
    QStringLiteral("پیشتر"),
    QStringLiteral("برتر"),
    QStringLiteral("بیشتری"),
    QStringLiteral("کمتری"),
    // Names written as they sound: "Counter", "data center".
    QStringLiteral("کانتر"),
    QStringLiteral("دیتاسنتر"),
};
// Plurals with "ی" whose word ends in a letter that does not join the next one.
const QSet<QString> pluralsAfterASeparateLetter{
    QStringLiteral("سرورهای"), QStringLiteral("نودهای"), QStringLiteral("مسیرهای"),
    QStringLiteral("کاربرهای"), QStringLiteral("دیتاسنترهای")};
// Words that begin with "می" without being a verb.
const QStringList notVerbs{QStringLiteral("میان"), QStringLiteral("میل"),  QStringLiteral("میز"),
                           QStringLiteral("میهن"), QStringLiteral("میوه"), QStringLiteral("میخ")};
// Compounds of the interface, as they must not be written.
const QStringList joinedCompounds{
    QStringLiteral("دستدهی"),     QStringLiteral("پکتلاست"),    QStringLiteral("جستوجو"),
    QStringLiteral("ثبتنام"),     QStringLiteral("صفحهکلید"),   QStringLiteral("پسزمینه"),
    QStringLiteral("بهروز"),      QStringLiteral("پیشفرض"),     QStringLiteral("باقیمانده"),
    QStringLiteral("پایانیافته"), QStringLiteral("بیپاسخ"),     QStringLiteral("میلیثانیه"),
    QStringLiteral("علاقهمند"),   QStringLiteral("گیتوی"),      QStringLiteral("فعالسازی"),
    QStringLiteral("راهاندازی"),  QStringLiteral("برنامهمحور"), QStringLiteral("کاربریات"),
    QStringLiteral("زمانبندی"),
};

// Letters that never join the next one: after them a suffix looks apart without a non-joiner.
const QString rightJoiningOnly = QStringLiteral("اآأإدذرزژوؤءة");

bool joinsNext(QChar letter)
{
    return letter != nonJoiner && !rightJoiningOnly.contains(letter);
}

bool endsWithoutJoiner(const QString &word, const QString &suffix, int minimumStem)
{
    if (!word.endsWith(suffix) || word.size() - suffix.size() < minimumStem)
        return false;
    return joinsNext(word.at(word.size() - suffix.size() - 1));
}

// The reason a word needs a non-joiner, or an empty string when it is written well.
QString misspelling(const QString &word)
{
    if (singleWords.contains(word))
        return {};
    for (const QString &compound : joinedCompounds)
        if (word.contains(compound))
            return QStringLiteral("a compound written joined");
    for (const QString &plural : {QStringLiteral("ها"), QStringLiteral("های"),
                                  QStringLiteral("هایی"), QStringLiteral("هایش")})
        if (endsWithoutJoiner(word, plural, 2))
            return QStringLiteral("a plural joined to its word");
    // "تازهای" (تازه + ای) and "سرورهای" (سرور + های) look alike; the plurals are listed.
    if (word.endsWith(QStringLiteral("های")) && word.size() > 4 &&
        !pluralsAfterASeparateLetter.contains(word) &&
        (joinsNext(word.at(word.size() - 4)) || !joinsNext(word.at(word.size() - 5))))
        return QStringLiteral("\"ای\" joined to a final \"ه\"");
    for (const QString &comparative : {QStringLiteral("تر"), QStringLiteral("ترین")})
        if (endsWithoutJoiner(word, comparative, 3))
            return QStringLiteral("a comparative joined to its adjective");
    // "ذخیره‌نشده": the negative "نشده" after a non-joiner is written well too.
    if (endsWithoutJoiner(word, QStringLiteral("شده"), 2) &&
        word.section(nonJoiner, -1) != QStringLiteral("نشده"))
        return QStringLiteral("\"شده\" joined to its word");
    const QString verb = word.startsWith(QStringLiteral("نمی")) ? word.mid(1) : word;
    if (verb.startsWith(QStringLiteral("می")) && verb.size() > 3 && verb.at(2) != nonJoiner &&
        std::none_of(notVerbs.begin(), notVerbs.end(),
                     [&verb](const QString &prefix) { return verb.startsWith(prefix); }))
        return QStringLiteral("\"می\" joined to its verb");
    return {};
}

} // namespace

class PersianSpellingTest : public QObject
{
    Q_OBJECT

private slots:
    void rules_data();
    void rules();
    void sourcesWriteTheNonJoiners();
};

void PersianSpellingTest::rules_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("wellWritten");
    QTest::newRow("plural joined") << "بازیها" << false;
    QTest::newRow("plural") << "بازی‌ها" << true;
    QTest::newRow("plural with ezafe joined") << "بازیهای" << false;
    QTest::newRow("plural with ezafe") << "بازی‌های" << true;
    QTest::newRow("single word ending in ha") << "تنها" << true;
    QTest::newRow("plural after a letter that does not join") << "سرورها" << true;
    QTest::newRow("verb joined") << "نمیشود" << false;
    QTest::newRow("verb") << "نمی‌شود" << true;
    QTest::newRow("negative participle in a compound") << "ذخیره‌نشده" << true;
    QTest::newRow("verb without negation joined") << "میتواند" << false;
    QTest::newRow("noun starting with mi") << "میانگین" << true;
    QTest::newRow("comparative joined") << "روانتر" << false;
    QTest::newRow("comparative") << "روان‌تر" << true;
    QTest::newRow("better") << "بهتر" << true;
    QTest::newRow("filter") << "فیلتر" << true;
    QTest::newRow("indefinite after he joined") << "تازهای" << false;
    QTest::newRow("indefinite after he") << "تازه‌ای" << true;
    QTest::newRow("listed plural with ye") << "سرورهای" << true;
    QTest::newRow("done joined") << "انتخابشده" << false;
    QTest::newRow("done") << "انتخاب‌شده" << true;
    QTest::newRow("not done") << "نشده" << true;
    QTest::newRow("compound joined") << "دستدهی" << false;
    QTest::newRow("compound") << "دست‌دهی" << true;
    QTest::newRow("plain word") << "اتصال" << true;
}

void PersianSpellingTest::rules()
{
    QFETCH(QString, word);
    QFETCH(bool, wellWritten);
    QCOMPARE(misspelling(word).isEmpty(), wellWritten);
}

void PersianSpellingTest::sourcesWriteTheNonJoiners()
{
    // Letters and marks of the Arabic script and the non-joiner; punctuation such as "،" ends
    // a word.
    const QRegularExpression persianWord(
        QStringLiteral("(?:(?=\\p{Arabic})[\\p{L}\\p{Mn}]|\\x{200C})+"));
    QStringList faults;
    for (const char *folder :
         {"app", "account", "provider", "policy", "games", "qml", "devstack"}) {
        QDirIterator files(
            QStringLiteral(TOVRIN_SOURCE_DIR "/") + QLatin1String(folder),
            {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.qml")}, QDir::Files,
            QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
            const QString text = QString::fromUtf8(file.readAll());
            for (const QRegularExpressionMatch &match : persianWord.globalMatch(text)) {
                const QString reason = misspelling(match.captured());
                if (!reason.isEmpty())
                    faults << QStringLiteral("%1: %2 (%3)")
                                  .arg(file.fileName().mid(qsizetype(sizeof TOVRIN_SOURCE_DIR)),
                                       match.captured(), reason);
            }
        }
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(PersianSpellingTest)
#include "PersianSpellingTest.moc"
