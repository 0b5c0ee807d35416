// Drives one window of an X display for tools/screenshots, holding a single connection to the
// display for the whole run (starting a program for every click and every look at the window
// costs more than the look itself):
//   tovrin-window-driver   (DISPLAY names the display)
// It reads commands on standard input, one a line, and answers each with one line on standard
// output: "ok" with what was asked for, or "error: " and why. Places are relative to the window.
//   window TITLE SECONDS        waits for a viewable top-level window whose title holds TITLE
//                               and drives it from then on; answers its id
//   click X Y [BUTTON [COUNT [INTERVAL_MS]]]   moves the pointer there and clicks (button 1
//                               once when not given; 4 and 5 are the wheel)
//   move X Y                    moves the pointer there
//   press X Y [BUTTON]          moves the pointer there and presses the button
//   release X Y [BUTTON]        moves the pointer there and releases it
//   key NAME...                 presses and releases each key (X key names: Tab, Return, space)
//   type TEXT                   types the rest of the line (Latin-1)
//   settle [SECONDS]            waits until the window shows what was done since the last
//                               settle: until its picture changes, for at most SECONDS (1 when
//                               not given), then until it holds still while the client answers
//   shoot FILE                  saves the window's picture as PNG: the one the last settle
//                               ended on when nothing was done since
//   lit-rows LEFT TOP WIDTH HEIGHT...   for each rectangle a string, "1" for each of its rows
//                               holding a light pixel, else "0"
//   count-colour LEFT TOP WIDTH HEIGHT RRGGBB   how many of the rectangle's pixels have that colour
#include "ShotSession.h"
#include "WindowDriver.h"

#include <cstdio>
#include <iostream>
#include <string>

int main()
{
    WindowDriver driver;
    if (!driver.open()) {
        std::fprintf(stderr, "tovrin-window-driver: %s\n", qPrintable(driver.error()));
        return 1;
    }
    ShotSession session(driver);
    std::string line;
    while (std::getline(std::cin, line)) {
        const QByteArray answer = session.run(QByteArray::fromStdString(line));
        std::fwrite(answer.constData(), 1, size_t(answer.size()), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
    return 0;
}
