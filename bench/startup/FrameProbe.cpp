#include "FrameProbe.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QTimerEvent>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

constexpr qint64 blinkCarryOverMs = 100;

// Written straight to the descriptor, so the benchmark sees the line the moment it is written.
void say(const QByteArray &line)
{
    const QByteArray text = line + '\n';
    [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, text.constData(), text.size());
}

// A text cursor's blink is the one timer an idle window may run.
bool isTextCursor(const QObject *receiver)
{
    return receiver->inherits("QQuickTextInput") || receiver->inherits("QQuickTextEdit");
}

bool hasItemNamed(const QQuickItem *item, const QString &name)
{
    if (item->objectName() == name)
        return true;
    const QList<QQuickItem *> children = item->childItems();
    return std::any_of(children.cbegin(), children.cend(),
                       [&name](const QQuickItem *child) { return hasItemNamed(child, name); });
}

void installProbe()
{
    new FrameProbe;
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)

FrameProbe::FrameProbe() : QObject(qApp)
{
    signInWanted = !qEnvironmentVariableIsEmpty("TOVRIN_BENCH_SIGN_IN");
    idleMs = qEnvironmentVariableIntValue("TOVRIN_BENCH_IDLE_MS");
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
    if (stage == Stage::Idle && event->type() == QEvent::Timer && watched != this) {
        if (isTextCursor(watched))
            ++blinkEvents;
        else
            ++timerEvents[QString::fromLatin1(watched->metaObject()->className())];
    }
    return false;
}

void FrameProbe::watch(QQuickWindow *quickWindow)
{
    window = quickWindow;
    connect(
        quickWindow, &QQuickWindow::frameSwapped, this,
        [this] {
            ++frames;
            if (armed.exchange(false))
                QMetaObject::invokeMethod(this, &FrameProbe::onFrame, Qt::QueuedConnection);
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
    default:
        break;
    }
}

void FrameProbe::frameReached(const char *label)
{
    say(label);
    if (stage == Stage::FirstFrame && signInWanted) {
        signIn();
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
    connect(account, SIGNAL(authenticationChanged(bool)), this, SLOT(authenticationChanged(bool)));
    QMetaObject::invokeMethod(account, "signIn", Q_ARG(QString, QStringLiteral("bench")),
                              Q_ARG(QString, QStringLiteral("bench")));
}

void FrameProbe::authenticationChanged(bool signedIn)
{
    if (!signedIn || stage != Stage::SigningIn)
        return;
    stage = Stage::SignedInFrame;
    awaitMainLayout();
}

// The window builds its main layout (with the first page) a turn of the event loop after the
// sign-in; the frame that counts is the first one after that.
void FrameProbe::awaitMainLayout()
{
    if (!hasItemNamed(window->contentItem(), QStringLiteral("mainLayout"))) {
        QTimer::singleShot(0, this, &FrameProbe::awaitMainLayout);
        return;
    }
    armed = true;
    window->update();
}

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
