/*
 * Attaches itself to the first Qt Quick window that receives an event and moves through stages:
 * first frame, then if asked a sign-in, then page switches or an idle watch, then exit. The
 * window's frame signals are handled directly on the thread that emits them, where the handlers
 * touch atomics and read the clock; the stage logic runs on the probe's own thread through a
 * queued onFrame. A swapped frame reaches onFrame only while armed is set, and the swap clears it,
 * so each step must arm the probe again for the frame it wants.
 */
#include "FrameProbe.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QMetaObject>
#include <QMouseEvent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QTimerEvent>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

// A blink 40 ms before the idle watch makes its count start at 1; one 150 ms before leaves it at
// 0.
constexpr qint64 blinkCarryOverMs = 100;
// Between two page switches, so that what a page starts when it opens (a request, a fade)
// does not fall into the next switch's time.
constexpr int pagePauseMs = 300;
constexpr int destinationCount = 8;
// Loader.Ready
constexpr int loaderReady = 1;

// Written straight to the descriptor, so the benchmark sees the line the moment it is written.
void say(const QByteArray &line)
{
    // Text and newline go out in one write, so a reader does not normally see half a line.
    const QByteArray text = line + '\n';
    [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, text.constData(), text.size());
}

// A text cursor's blink is the one timer an idle window may run.
bool isTextCursor(const QObject *receiver)
{
    // Matched by class name, as these types are not in Qt's public headers; derived classes match
    // too.
    return receiver->inherits("QQuickTextInput") || receiver->inherits("QQuickTextEdit");
}

// Depth-first search of the visual tree, the starting item included; the first match wins, and
// nullptr means there is none.
QQuickItem *findItemNamed(QQuickItem *item, const QString &name)
{
    if (item->objectName() == name)
        return item;
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children)
        if (QQuickItem *found = findItemNamed(child, name))
            return found;
    return nullptr;
}

// A line "Name:   123 kB" of /proc/self/status, in KiB (Linux).
QByteArray statusKib(const QByteArray &status, const QByteArray &name)
{
    // For VmHWM, "VmHWM:   5120 kB" loses its name and colon, becomes "5120 kB" and yields "5120".
    // A missing line or an empty status yields "0".
    for (const QByteArray &line : status.split('\n'))
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).simplified().split(' ').value(0);
    return "0";
}

void sendMouse(QQuickWindow *window, QEvent::Type type, const QPointF &at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, at, window->mapToGlobal(at), Qt::LeftButton, buttons,
                      Qt::NoModifier);
    // Delivered synchronously: the window has handled the event when this returns.
    QCoreApplication::sendEvent(window, &event);
}

void installProbe()
{
    new FrameProbe;
}

} // namespace

// Qt runs the function while the application object is being constructed, so qApp already exists
// to be the probe's parent and to take its event filter.
Q_COREAPP_STARTUP_FUNCTION(installProbe)

FrameProbe::FrameProbe() : QObject(qApp)
{
    signInWanted = !qEnvironmentVariableIsEmpty("TOVRIN_BENCH_SIGN_IN");
    idleMs = qEnvironmentVariableIntValue("TOVRIN_BENCH_IDLE_MS");
    pageRounds = qEnvironmentVariableIntValue("TOVRIN_BENCH_PAGES");
    // The destinations are pressed only after the signed-in frame, so page rounds turn the sign-in
    // on by themselves.
    signInWanted = signInWanted || pageRounds > 0;
    clock.start();
    // Tested for being set, so that an explicit 0 is honoured and the default holds otherwise.
    if (qEnvironmentVariableIsSet("TOVRIN_BENCH_SETTLE_MS"))
        settleMs = qEnvironmentVariableIntValue("TOVRIN_BENCH_SETTLE_MS");
    qApp->installEventFilter(this);
}

bool FrameProbe::eventFilter(QObject *watched, QEvent *event)
{
    if (!window) {
        if (auto *quickWindow = qobject_cast<QQuickWindow *>(watched))
            watch(quickWindow);
    }
    if (stage == Stage::Settling && event->type() == QEvent::Timer && isTextCursor(watched))
        lastBlink.start();
    // The probe's own timer, which ends the watch, is left out of the count.
    if (stage == Stage::Idle && event->type() == QEvent::Timer && watched != this) {
        if (isTextCursor(watched))
            ++blinkEvents;
        else
            ++timerEvents[QString::fromLatin1(watched->metaObject()->className())];
    }
    // The probe only observes; returning true would keep the event from its receiver.
    return false;
}

void FrameProbe::watch(QQuickWindow *quickWindow)
{
    window = quickWindow;
    connect(
        quickWindow, &QQuickWindow::frameSwapped, this,
        [this] {
            ++frames;
            lastSwapNs = clock.nsecsElapsed();
            // The exchange lets one swap per arming through, however many frames follow before
            // onFrame runs.
            if (armed.exchange(false))
                QMetaObject::invokeMethod(this, &FrameProbe::onFrame, Qt::QueuedConnection);
        },
        Qt::DirectConnection);
    connect(
        quickWindow, &QQuickWindow::afterSynchronizing, this,
        [this] {
            // After a press, armed is set here and not at the press itself: a frame synchronised
            // earlier may still be swapped, finds armed false and is passed over, while the swap
            // after this synchronisation is taken.
            if (awaitingSync.exchange(false))
                armed = true;
        },
        Qt::DirectConnection);
}

void FrameProbe::onFrame()
{
    switch (stage) {
    case Stage::FirstFrame:
        frameReached("frame signed-out");
        break;
    case Stage::SignedInFrame:
        frameReached("frame signed-in");
        break;
    case Stage::SwitchingPage:
        pageReached();
        break;
    default:
        break;
    }
}

// Called for the first frame and again for the signed-in one, which passes the sign-in branch
// because the stage has moved on. Page rounds come before the idle watch and end the program
// themselves, so with both requested no idle line is written.
void FrameProbe::frameReached(const char *label)
{
    say(label);
    if (stage == Stage::FirstFrame && signInWanted) {
        signIn();
        return;
    }
    if (pageRounds > 0) {
        stage = Stage::BetweenPages;
        QTimer::singleShot(settleMs, this, &FrameProbe::pressNextDestination);
        return;
    }
    if (idleMs > 0) {
        stage = Stage::Settling;
        timerId = startTimer(settleMs);
        return;
    }
    stage = Stage::Done;
    QCoreApplication::exit(0);
}

void FrameProbe::signIn()
{
    stage = Stage::SigningIn;
    QQmlEngine *engine = qmlEngine(window);
    QObject *account = engine ? engine->rootContext()
                                    ->contextProperty(QStringLiteral("accountSession"))
                                    .value<QObject *>()
                              : nullptr;
    if (!account) {
        say("error: no account client");
        QCoreApplication::exit(1);
        return;
    }
    // Connected before the call, and after the stage is set, so that a signal emitted during
    // signIn itself is neither missed nor ignored. The signal and method are named as strings
    // because the object is known here only as a QObject.
    connect(account, SIGNAL(authenticationChanged(bool)), this, SLOT(authenticationChanged(bool)));
    QMetaObject::invokeMethod(account, "signIn", Q_ARG(QString, QStringLiteral("bench")),
                              Q_ARG(QString, QStringLiteral("bench")));
}

void FrameProbe::authenticationChanged(bool signedIn)
{
    // Later changes of the sign-in state must not restart the sequence.
    if (!signedIn || stage != Stage::SigningIn)
        return;
    stage = Stage::SignedInFrame;
    awaitMainLayout();
}

// The window builds its main layout (with the first page) a turn of the event loop after the
// sign-in; the frame that counts is the first one after that.
void FrameProbe::awaitMainLayout()
{
    if (!findItemNamed(window->contentItem(), QStringLiteral("mainLayout"))) {
        QTimer::singleShot(0, this, &FrameProbe::awaitMainLayout);
        return;
    }
    // Armed only once the layout exists, so earlier frames do not count; the update requests a
    // frame even if nothing else would.
    armed = true;
    window->update();
}

// One handler serves two timers in turn: the first ends the settling time and starts the watch,
// the second ends the watch. Each is killed at its first event, because startTimer repeats.
void FrameProbe::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != timerId)
        return;
    killTimer(timerId);
    if (stage == Stage::Settling) {
        stage = Stage::Idle;
        frames = 0;
        // A blink just before the watch whose frame is swapped inside it counts as a blink.
        blinkEvents = lastBlink.isValid() && lastBlink.elapsed() < blinkCarryOverMs ? 1 : 0;
        timerEvents.clear();
        timerId = startTimer(idleMs);
        return;
    }
    reportIdle();
}

void FrameProbe::reportIdle()
{
    // Leaving the Idle stage also stops eventFilter from counting.
    stage = Stage::Done;
    int others = 0;
    QByteArray classes;
    for (auto it = timerEvents.cbegin(); it != timerEvents.cend(); ++it) {
        others += it.value();
        classes += ' ' + it.key().toLatin1() + ':' + QByteArray::number(it.value());
    }
    say("idle frames=" + QByteArray::number(frames.load()) + " blink=" +
        QByteArray::number(blinkEvents) + " timers=" + QByteArray::number(others) + classes);
    QCoreApplication::exit(0);
}

// Destinations 1 to 7, then 0: the first round opens every page anew (the dashboard, shown at
// the sign-in, last).
void FrameProbe::pressNextDestination()
{
    // With 0 presses made this gives 1, with 6 it gives 7, with 7 it wraps to 0, and with 8 the
    // next round begins at 1.
    const int index = (pressesMade + 1) % destinationCount;
    QQuickItem *button =
        findItemNamed(window->contentItem(), QStringLiteral("destination%1").arg(index));
    if (!button) {
        say("error: no destination " + QByteArray::number(index));
        QCoreApplication::exit(1);
        return;
    }
    const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
    stage = Stage::SwitchingPage;
    pressedPage = index;
    // Disarming and asking for a new synchronisation come before the click, whose handlers run
    // inside sendMouse. The time is also taken first, so the work done in those handlers is part
    // of the measured switch.
    armed = false;
    awaitingSync = true;
    pressedAtNs = clock.nsecsElapsed();
    sendMouse(window, QEvent::MouseButtonPress, centre, Qt::LeftButton);
    sendMouse(window, QEvent::MouseButtonRelease, centre, Qt::NoButton);
    window->update();
}

bool FrameProbe::pageShown() const
{
    QQuickItem *page = findItemNamed(window->contentItem(), QStringLiteral("page"));
    // The window must have moved to the pressed destination as well, since the page item may still
    // be showing the previous one, loaded and ready.
    return page && window->property("current").toInt() == pressedPage &&
           page->property("status").toInt() == loaderReady;
}

void FrameProbe::pageReached()
{
    // Nanoseconds to milliseconds. The press time is kept when the page is not shown yet, so a
    // retry measures the whole wait from the click.
    const double ms = double(lastSwapNs.load() - pressedAtNs) / 1e6;
    if (!pageShown()) {
        // Not drawn yet: the next synchronised frame is the candidate.
        awaitingSync = true;
        window->update();
        return;
    }
    ++pressesMade;
    // Press 8 gives 7 / 8 + 1 = 1 and press 9 gives 8 / 8 + 1 = 2.
    const int visit = (pressesMade - 1) / destinationCount + 1;
    say("switch page=" + QByteArray::number(pressedPage) + " visit=" + QByteArray::number(visit) +
        " ms=" + QByteArray::number(ms, 'f', 2));
    // True once, at the end of the first round, whatever the number of rounds; two rounds end at
    // press 16.
    if (pressesMade == destinationCount)
        reportMemory();
    if (pressesMade == pageRounds * destinationCount) {
        stage = Stage::Done;
        QCoreApplication::exit(0);
        return;
    }
    stage = Stage::BetweenPages;
    QTimer::singleShot(pagePauseMs, this, &FrameProbe::pressNextDestination);
}

void FrameProbe::reportMemory()
{
    QFile file(QStringLiteral("/proc/self/status"));
    // If the file cannot be opened, both figures are printed as 0 and the run goes on.
    const QByteArray status = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    say("pages-memory peak=" + statusKib(status, "VmHWM") + " now=" + statusKib(status, "VmRSS"));
}
