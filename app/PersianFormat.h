#pragma once

#include <QLocale>
#include <QObject>
#include <QString>

// Numbers as the user interface shows them: Persian digits and the Persian decimal sign,
// written through the Persian locale. Every page reads its figures through the one instance
// that start-up publishes as "persian".
class PersianFormat : public QObject
{
    Q_OBJECT

public:
    explicit PersianFormat(QObject *parent = nullptr);

    // The value with exactly this many decimals.
    Q_INVOKABLE QString fixed(double value, int decimals = 0) const;
    // A whole value without decimals, any other value with one.
    Q_INVOKABLE QString figure(double value) const;
    // A byte count in the largest unit up to terabytes that keeps it at least 1: one decimal
    // below 10, none from 10 on ("۱٫۵ کیلوبایت", "۱۵ گیگابایت").
    Q_INVOKABLE QString volume(double bytes) const;
    // Seconds as days and hours, hours and minutes, or minutes, minutes rounded up
    // ("۱ روز و ۱ ساعت", "۱ ساعت و ۰ دقیقه", "۱ دقیقه"). A negative or NaN value shows no
    // time left; a huge one is held at about 31,700 years.
    Q_INVOKABLE QString timeLeft(double seconds) const;

private:
    QLocale m_locale;
};
