#pragma once

#include <QElapsedTimer>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>

class QQuickWindow;

// Linked into both start-up benchmark programs (the minimal application and the client's
// first-frame variant) through a start-up function of the application object, so the program's
// own main() stays untouched. It finds the first Qt Quick window, writes one line to standard
// output when the window has swapped the frame that matters, optionally watches an idle
// stretch, and ends the program:
//   "frame signed-out"          the window's first frame;
//   "frame signed-in"           with TOVRIN_BENCH_SIGN_IN set: the first frame showing the
//                               main layout after the account client, asked to sign in at
//                               the first frame, reports the sign-in;
//   "switch page=P visit=V ms=T"
//                               with TOVRIN_BENCH_PAGES=R: after the signed-in frame, the
//                               sidebar destinations are pressed in turn (1 to 7, then 0), R
//                               rounds, each press a mouse press and release on the button as a
//                               click delivers them; T is the time from the press to the first
//                               swapped frame that shows page P, V counts the visits from 1;
//   "pages-memory peak=KIB now=KIB"
//                               the process's peak and current resident memory once every
//                               page has been visited once;
//   "idle frames=F blink=B timers=T [Class:n ...]"
//                               with TOVRIN_BENCH_IDLE_MS > 0: after a settling time
//                               (TOVRIN_BENCH_SETTLE_MS, three seconds by default), what
//                               happened over that many milliseconds: frames swapped, timer
//                               events of text cursors (their blink) and all other timer events
//                               with their receivers' classes.
class FrameProbe : public QObject
{
    Q_OBJECT

public:
    FrameProbe();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    void watch(QQuickWindow *window);
    void onFrame();
    void frameReached(const char *label);
    void signIn();
    void awaitMainLayout();
    void reportIdle();
    void pressNextDestination();
    bool pageShown() const;
    void pageReached();
    void reportMemory();

private slots:
    void authenticationChanged(bool signedIn);

private:
    enum class Stage {
        FirstFrame,
        SigningIn,
        SignedInFrame,
        Settling,
        Idle,
        BetweenPages,
        SwitchingPage,
        Done
    };

    QPointer<QQuickWindow> window;
    Stage stage = Stage::FirstFrame;
    bool signInWanted = false;
    int idleMs = 0;
    int settleMs = 3000;
    int timerId = 0;
    // Frames are counted on the render thread when the render loop is threaded.
    std::atomic<int> frames = 0;
    std::atomic<bool> armed = true;
    int blinkEvents = 0;
    QElapsedTimer lastBlink;
    QMap<QString, int> timerEvents;
    // The page switches: rounds wanted, presses made, the destination pressed and when.
    int pageRounds = 0;
    int pressesMade = 0;
    int pressedPage = -1;
    QElapsedTimer clock;
    qint64 pressedAtNs = 0;
    std::atomic<qint64> lastSwapNs = 0;
    // Set on the render thread once the scene has been synchronised after the press, so that a
    // frame already under way at the press does not count.
    std::atomic<bool> syncedAfterPress = false;
    std::atomic<bool> awaitingSync = false;
};
