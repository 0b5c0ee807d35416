#pragma once

#include "WindowDriver.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QImage>

// The commands of tools/screenshots, one a line, each answered with one line: "ok" and what
// it asks for, or "error: " and why. See main.cpp for the list.
//
// The first input after a settle keeps the window's picture as it was, so that the next
// settle can tell when the window has followed the input.
class ShotSession
{
public:
    explicit ShotSession(WindowDriver &driver) : driver(driver) {}

    QByteArray run(const QByteArray &line);

private:
    using Clock = WindowDriver::Clock;

    QByteArray findWindow(const QByteArrayList &words);
    QByteArray click(const QByteArrayList &words);
    QByteArray move(const QByteArrayList &words);
    QByteArray pointer(const QByteArrayList &words, bool down);
    QByteArray keys(const QByteArrayList &words);
    QByteArray type(const QByteArray &text);
    QByteArray settle(const QByteArrayList &words);
    QByteArray shoot(const QByteArrayList &words);
    QByteArray litRows(const QByteArrayList &words);
    QByteArray countColour(const QByteArrayList &words);

    void beforeInput();
    bool settleFor(Clock::duration changeWait);
    QImage holdStill(QImage last);
    QImage waitDrawn();
    QByteArray failure(const QString &why) const;

    WindowDriver &driver;
    QImage seen;
    bool acted = false;
    unsigned long settledWindow = 0;
};
