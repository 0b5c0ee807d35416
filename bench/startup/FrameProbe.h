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

private slots:
    void authenticationChanged(bool signedIn);

private:
    enum class Stage { FirstFrame, SigningIn, SignedInFrame, Settling, Idle, Done };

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
};
