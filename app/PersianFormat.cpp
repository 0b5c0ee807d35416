#include "app/PersianFormat.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

const QStringList volumeUnits{QStringLiteral("کیلوبایت"), QStringLiteral("مگابایت"),
                              QStringLiteral("گیگابایت"), QStringLiteral("ترابایت")};
const QString bytesUnit = QStringLiteral("بایت");
const QString dayAndHours = QStringLiteral("%1 روز و %2 ساعت");
const QString hourAndMinutes = QStringLiteral("%1 ساعت و %2 دقیقه");
const QString minutesOnly = QStringLiteral("%1 دقیقه");

// About 31,700 years: far beyond any subscription, and far inside a 64-bit count of minutes.
constexpr double longestTimeLeft = 1e12;

} // namespace

PersianFormat::PersianFormat(QObject *parent)
    : QObject(parent), m_locale(QLocale::Persian, QLocale::Iran)
{
    // Digit grouping would turn 1023 into "۱٬۰۲۳"; the figures are short enough without it.
    m_locale.setNumberOptions(QLocale::OmitGroupSeparator);
}

QString PersianFormat::fixed(double value, int decimals) const
{
    return m_locale.toString(value, 'f', qMax(0, decimals));
}

QString PersianFormat::figure(double value) const
{
    return fixed(value, value == std::floor(value) ? 0 : 1);
}

QString PersianFormat::volume(double bytes) const
{
    if (bytes < 1024)
        return fixed(bytes) + QLatin1Char(' ') + bytesUnit;
    double value = bytes / 1024;
    qsizetype unit = 0;
    while (value >= 1024 && unit + 1 < volumeUnits.size()) {
        value /= 1024;
        ++unit;
    }
    return fixed(value, value < 10 ? 1 : 0) + QLatin1Char(' ') + volumeUnits.at(unit);
}

QString PersianFormat::timeLeft(double seconds) const
{
    // The service's number may be anything a double holds; converting an out-of-range or NaN
    // value to an integer is undefined, and a time already passed is no time left.
    const double shown = std::isnan(seconds) ? 0 : std::clamp(seconds, 0.0, longestTimeLeft);
    const qint64 minutes = qint64(std::ceil(shown / 60));
    const qint64 hours = minutes / 60;
    if (hours >= 24)
        return dayAndHours.arg(fixed(double(hours / 24)), fixed(double(hours % 24)));
    if (hours >= 1)
        return hourAndMinutes.arg(fixed(double(hours)), fixed(double(minutes % 60)));
    return minutesOnly.arg(fixed(double(minutes)));
}
