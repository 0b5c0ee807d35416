#include "ShotSession.h"

#include <QList>

#include <thread>

using namespace std::chrono_literals;

namespace {

// How long the picture must hold still, the client answering promptly in between, to count as
// settled; a busy indicator never holds still, so that wait ends after stillLimit. An answer
// slower than busyAnswer means that the client was busy (building a page, say) and may draw
// once it is done.
constexpr auto stillFor = 100ms;
constexpr auto busyAnswer = 50ms;
constexpr auto stillLimit = 2s;
constexpr auto grabInterval = 10ms;
constexpr auto drawnLimit = 30s;
// Between two keys, so that the client does not take the second for the first one repeating.
constexpr auto keyInterval = 15ms;

bool samePicture(const QImage &a, const QImage &b)
{
    return !a.isNull() && !b.isNull() && a.size() == b.size() &&
           memcmp(a.constBits(), b.constBits(), size_t(a.sizeInBytes())) == 0;
}

// A picture of one colour is not yet the client's: its window is mapped before its first frame.
bool drawn(const QImage &picture)
{
    if (picture.isNull())
        return false;
    const QRgb first = picture.pixel(0, 0) & RGB_MASK;
    for (int y = 0; y < picture.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            if ((row[x] & RGB_MASK) != first)
                return true;
    }
    return false;
}

// The words from..from+count-1 as integers; empty when one is missing or not a number.
QList<int> numbers(const QByteArrayList &words, qsizetype from, qsizetype count)
{
    QList<int> values;
    for (qsizetype i = from; i < from + count; ++i) {
        bool ok = false;
        const int value = i < words.size() ? words[i].toInt(&ok) : 0;
        if (!ok)
            return {};
        values.append(value);
    }
    return values;
}

// The words from `from` on as integers, each word's default used when it is not given.
QList<int> optionalNumbers(const QByteArrayList &words, qsizetype from, QList<int> defaults)
{
    for (qsizetype i = 0; i < defaults.size() && from + i < words.size(); ++i) {
        bool ok = false;
        defaults[i] = words[from + i].toInt(&ok);
        if (!ok)
            return {};
    }
    return defaults;
}

bool luminous(QRgb pixel)
{
    return 299 * qRed(pixel) + 587 * qGreen(pixel) + 114 * qBlue(pixel) >= 128 * 1000;
}

} // namespace

QByteArray ShotSession::run(const QByteArray &line)
{
    const QByteArrayList words = line.simplified().split(' ');
    const QByteArray &command = words.first();
    if (command == "window")
        return findWindow(words);
    if (!driver.window() && !command.isEmpty())
        return failure(QStringLiteral("no window yet"));
    if (command == "click")
        return click(words);
    if (command == "move")
        return move(words);
    if (command == "press" || command == "release")
        return pointer(words, command == "press");
    if (command == "key")
        return keys(words);
    if (command == "type")
        return type(line.mid(line.indexOf("type") + 5));
    if (command == "settle")
        return settle(words);
    if (command == "shoot")
        return shoot(words);
    if (command == "lit-rows")
        return litRows(words);
    if (command == "count-colour")
        return countColour(words);
    return failure(QStringLiteral("unknown command: %1").arg(QString::fromUtf8(line)));
}

QByteArray ShotSession::findWindow(const QByteArrayList &words)
{
    bool ok = false;
    const double seconds = words.value(2).toDouble(&ok);
    if (words.size() != 3 || !ok)
        return failure(QStringLiteral("usage: window TITLE SECONDS"));
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(seconds * 1s);
    if (!driver.findWindow(words[1], deadline))
        return failure(driver.error());
    return "ok " + QByteArray::number(qulonglong(driver.window()));
}

QByteArray ShotSession::click(const QByteArrayList &words)
{
    const QList<int> place = numbers(words, 1, 2);
    const QList<int> options = optionalNumbers(words, 3, {1, 1, 30});
    if (place.isEmpty() || options.isEmpty())
        return failure(QStringLiteral("usage: click X Y [BUTTON [COUNT [INTERVAL_MS]]]"));
    beforeInput();
    if (!driver.movePointer(place[0], place[1]))
        return failure(driver.error());
    for (int i = 0; i < options[1]; ++i) {
        if (i > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(options[2]));
        driver.button(options[0], true);
        driver.button(options[0], false);
    }
    return "ok";
}

QByteArray ShotSession::move(const QByteArrayList &words)
{
    const QList<int> place = numbers(words, 1, 2);
    if (place.isEmpty() || words.size() != 3)
        return failure(QStringLiteral("usage: move X Y"));
    beforeInput();
    if (!driver.movePointer(place[0], place[1]))
        return failure(driver.error());
    return "ok";
}

QByteArray ShotSession::pointer(const QByteArrayList &words, bool down)
{
    const QList<int> place = numbers(words, 1, 2);
    const QList<int> button = optionalNumbers(words, 3, {1});
    if (place.isEmpty() || button.isEmpty())
        return failure(QStringLiteral("usage: press|release X Y [BUTTON]"));
    beforeInput();
    if (!driver.movePointer(place[0], place[1]))
        return failure(driver.error());
    driver.button(button[0], down);
    return "ok";
}

QByteArray ShotSession::keys(const QByteArrayList &words)
{
    beforeInput();
    for (qsizetype i = 1; i < words.size(); ++i) {
        if (i > 1)
            std::this_thread::sleep_for(keyInterval);
        if (!driver.key(words[i]))
            return failure(driver.error());
    }
    return "ok";
}

QByteArray ShotSession::type(const QByteArray &text)
{
    beforeInput();
    bool first = true;
    for (const char32_t character : QString::fromUtf8(text).toUcs4()) {
        if (!first)
            std::this_thread::sleep_for(keyInterval);
        first = false;
        if (!driver.typeCharacter(character))
            return failure(driver.error());
    }
    return "ok";
}

QByteArray ShotSession::settle(const QByteArrayList &words)
{
    bool ok = true;
    const double seconds = words.size() > 1 ? words[1].toDouble(&ok) : 1.0;
    if (!ok || seconds < 0)
        return failure(QStringLiteral("usage: settle [SECONDS]"));
    if (!settleFor(std::chrono::duration_cast<Clock::duration>(seconds * 1s)))
        return failure(driver.error());
    return "ok";
}

void ShotSession::beforeInput()
{
    if (acted)
        return;
    seen = driver.grab();
    acted = true;
}

// Waits until the window shows what was just done: first until its picture differs from the
// one last seen, for at most changeWait (an input may change nothing); then until it holds
// still. A window new since the last settle must have drawn its frame.
bool ShotSession::settleFor(Clock::duration changeWait)
{
    const auto changeDeadline = Clock::now() + changeWait;
    QImage now = driver.grab();
    while ((now.isNull() || samePicture(now, seen)) && Clock::now() < changeDeadline) {
        std::this_thread::sleep_for(grabInterval);
        now = driver.grab();
    }
    seen = holdStill(now);
    acted = false;
    if (driver.window() == settledWindow)
        return true;
    if (waitDrawn().isNull())
        return false;
    settledWindow = driver.window();
    return settleFor(0s);
}

QImage ShotSession::holdStill(QImage last)
{
    const auto limit = Clock::now() + stillLimit;
    auto stillSince = Clock::now();
    while (Clock::now() < limit) {
        const auto asked = Clock::now();
        const bool prompt = driver.ping(limit) && Clock::now() - asked < busyAnswer;
        std::this_thread::sleep_for(grabInterval);
        QImage next = driver.grab();
        if (!prompt || !samePicture(next, last)) {
            last = next;
            stillSince = Clock::now();
        } else if (Clock::now() - stillSince >= stillFor) {
            break;
        }
    }
    return last;
}

QImage ShotSession::waitDrawn()
{
    const auto limit = Clock::now() + drawnLimit;
    for (;;) {
        QImage picture = driver.grab();
        if (drawn(picture))
            return picture;
        if (Clock::now() >= limit)
            break;
        std::this_thread::sleep_for(50ms);
    }
    return {};
}

// Saves the picture the last settle ended on when nothing was done since, else a new one once
// the client has drawn in the window.
QByteArray ShotSession::shoot(const QByteArrayList &words)
{
    if (words.size() != 2)
        return failure(QStringLiteral("usage: shoot FILE"));
    QImage picture;
    if (!acted && driver.window() == settledWindow && drawn(seen))
        picture = seen;
    else
        picture = waitDrawn();
    if (picture.isNull())
        return failure(QStringLiteral("the window showed nothing but one colour for 30 seconds"));
    if (!picture.save(QString::fromLocal8Bit(words[1]), "PNG"))
        return failure(QStringLiteral("cannot write %1").arg(QString::fromLocal8Bit(words[1])));
    return "ok";
}

// lit-rows LEFT TOP WIDTH HEIGHT...: for each rectangle, one character a row, "1" where a
// pixel of that row within the rectangle is light (luminance of half or more), else "0"; all
// rectangles from one picture.
QByteArray ShotSession::litRows(const QByteArrayList &words)
{
    const qsizetype rectangles = (words.size() - 1) / 4;
    const QList<int> values = numbers(words, 1, rectangles * 4);
    if (rectangles == 0 || values.isEmpty() || words.size() != 1 + rectangles * 4)
        return failure(QStringLiteral("usage: lit-rows LEFT TOP WIDTH HEIGHT..."));
    const QImage picture = driver.grab();
    if (picture.isNull())
        return failure(QStringLiteral("the window cannot be grabbed"));
    QByteArray answer = "ok";
    for (qsizetype r = 0; r < rectangles; ++r) {
        const QRect area =
            QRect(values[r * 4], values[r * 4 + 1], values[r * 4 + 2], values[r * 4 + 3])
                .intersected(picture.rect());
        answer += ' ';
        for (int y = area.top(); y <= area.bottom(); ++y) {
            bool lit = false;
            for (int x = area.left(); x <= area.right() && !lit; ++x)
                lit = luminous(picture.pixel(x, y));
            answer += lit ? '1' : '0';
        }
    }
    return answer;
}

// count-colour LEFT TOP WIDTH HEIGHT RRGGBB: how many pixels of the rectangle have that colour.
QByteArray ShotSession::countColour(const QByteArrayList &words)
{
    const QList<int> values = numbers(words, 1, 4);
    bool ok = false;
    const QRgb colour = words.value(5).toUInt(&ok, 16);
    if (values.isEmpty() || !ok || words.size() != 6)
        return failure(QStringLiteral("usage: count-colour LEFT TOP WIDTH HEIGHT RRGGBB"));
    const QImage picture = driver.grab();
    if (picture.isNull())
        return failure(QStringLiteral("the window cannot be grabbed"));
    const QRect area =
        QRect(values[0], values[1], values[2], values[3]).intersected(picture.rect());
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += (picture.pixel(x, y) & RGB_MASK) == colour;
    return "ok " + QByteArray::number(count);
}

QByteArray ShotSession::failure(const QString &why) const
{
    return "error: " + why.toUtf8();
}
