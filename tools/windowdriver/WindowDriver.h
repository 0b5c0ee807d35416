#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <chrono>
#include <memory>

using Display = struct _XDisplay;

// One connection to the X display that finds a top-level window, grabs its picture and drives
// it with the XTest extension's pointer and key events, as a user at that display would.
class WindowDriver
{
public:
    using Clock = std::chrono::steady_clock;

    WindowDriver();
    ~WindowDriver();
    WindowDriver(const WindowDriver &) = delete;
    WindowDriver &operator=(const WindowDriver &) = delete;

    // Opens $DISPLAY; false (with error() saying why) when it or XTest is missing.
    bool open();
    QString error() const { return lastError; }

    // Waits until a viewable top-level window whose title holds title shows, and drives it.
    bool findWindow(const QByteArray &title, Clock::time_point deadline);
    unsigned long window() const { return current; }

    // The window's picture as it is now; a null image while it cannot be grabbed.
    QImage grab();

    // Pointer and keys; x and y are relative to the window.
    bool movePointer(int x, int y);
    void button(int number, bool down);
    bool key(const QByteArray &name);
    bool typeCharacter(char32_t character);

    // Sends the window _NET_WM_PING and waits for its answer: the client has then handled
    // every event sent before. False when no answer came before the deadline.
    bool ping(Clock::time_point deadline);

private:
    struct SharedImage;

    bool windowTitleHolds(unsigned long candidate, const QByteArray &title);
    bool grabShared(int width, int height, QImage &picture);
    bool pressKeysym(unsigned long keysym);
    bool nextEventBefore(Clock::time_point deadline);
    void flush();

    Display *display = nullptr;
    unsigned long current = 0;
    unsigned long root = 0;
    unsigned long pingSerial = 0;
    // The pictures come through memory shared with the X server when it offers that (MIT-SHM),
    // which spares sending each one through the connection.
    bool canShare = false;
    std::unique_ptr<SharedImage> shared;
    QString lastError;
};
