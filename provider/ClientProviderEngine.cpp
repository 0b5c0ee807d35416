// The connection's state machine. setState() is the one writer of the state; a reconnect that
// a selection change leaves pending is taken through takePendingReconnect(). A reconnect is
// pending only while the engine stops (Disconnecting).
//
//   State                  Event                                      Next state
//   ---------------------  -----------------------------------------  ---------------------------
//   Disconnected, Error    connect while signed out, the server list  Error (notice)
//                          loading, no route, or a game without its
//                          launch file
//   Disconnected, Error    connect                                    Connecting (grant asked)
//   Connecting             grant received                             Connecting (engine started)
//   Connecting             engine cannot start                        Error
//   Connecting, Connected  engine reports "connected"                 Connected
//   Connecting, Connected  grant or renewal refused, or profile       Disconnecting while the
//                          unusable                                   engine runs, else Error
//                                                                     (notice)
//   Connecting             connect deadline passes                    (engine killed, then exit)
//   Connecting, Connected  selection changed                          as cancel; a reconnect is
//   (or reconnect pending)                                            pending while games stay
//                                                                     selected
//   any                    cancel, disconnect, account changed        Disconnecting while the
//                                                                     engine runs, else
//                                                                     Disconnected
//   Disconnecting          stop deadline passes                       (engine killed, then exit)
//   any                    engine exits                               Disconnected after a stop
//                                                                     asked for without an error,
//                                                                     else Error; then the pending
//                                                                     reconnect, if any
//
// A selection change while no engine runs yet reconnects at once.

#include "provider/ClientProvider.h"

#include "policy/TunnelPolicy.h"
#include "provider/EngineStatus.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <utility>

namespace {

const QString signInFirst = QStringLiteral("ابتدا وارد حساب شوید.");
const QString serverListLoading = QStringLiteral("فهرست نودها در حال دریافت است.");
const QString chooseServer = QStringLiteral("از فهرست پنل، یک سرور بازی انتخاب کنید.");
const QString connectDeadlinePassed =
    QStringLiteral("مهلت تأیید دسترسی یا دست‌دهی نود تمام شد.");
const QString engineStopped = QStringLiteral("موتور اتصال متوقف شد.");
// The file is named as it ships on Windows, whatever the platform.
const QString engineUnavailable =
    QStringLiteral("فایل tovrin-tunnel.exe کنار برنامه پیدا نشد یا قابل اجرا نیست.");
const QString handshakeConfirmed =
    QStringLiteral("دست‌دهی نود تأیید شده است.");
const QString connectFirst = QStringLiteral("ابتدا به نود وصل شوید.");

QByteArray startLine(const QStringList &paths, const QByteArray &profile)
{
    // QJsonObject keeps its keys sorted, so "paths" comes before "wireguard" as the engine
    // expects.
    const QJsonObject start{{QStringLiteral("paths"), QJsonArray::fromStringList(paths)},
                            {QStringLiteral("wireguard"), QString::fromUtf8(profile)}};
    return QJsonDocument(start).toJson(QJsonDocument::Compact) + '\n';
}

} // namespace

void ClientProvider::setState(State next)
{
    state = next;
}

bool ClientProvider::takePendingReconnect()
{
    return std::exchange(reconnectPending, false);
}

void ClientProvider::wireEngine()
{
    renewTimer.setInterval(timeouts.renewMs);
    connect(&renewTimer, &QTimer::timeout, this, &ClientProvider::renewGrant);

    worker.setProcessChannelMode(QProcess::SeparateChannels);
    connect(&worker, &QProcess::readyReadStandardOutput, this, &ClientProvider::readWorker);
    connect(&worker, &QProcess::readyReadStandardError, this,
            [this] { worker.readAllStandardError(); });
    connect(&worker, &QProcess::errorOccurred, this, &ClientProvider::engineFailed);
    connect(&worker, &QProcess::finished, this, &ClientProvider::engineExited);

    deadlineTimer.setSingleShot(true);
    connect(&deadlineTimer, &QTimer::timeout, this, &ClientProvider::engineDeadlinePassed);
}

void ClientProvider::shutDownEngine()
{
    // No handler may run from here on, so the session being torn down is not recorded.
    disconnect(&worker, nullptr, this, nullptr);
    worker.closeWriteChannel();
    if (worker.state() == QProcess::NotRunning)
        return;
    if (!worker.waitForFinished(timeouts.shutdownWaitMs)) {
        worker.kill();
        worker.waitForFinished(timeouts.shutdownKillWaitMs);
    }
}

void ClientProvider::beginConnection(const QStringList &gameIds, const QString &server)
{
    if (worker.state() != QProcess::NotRunning || state == Connecting || state == Disconnecting)
        return;

    message.clear();
    QStringList launchFiles;
    QString failure;
    if (!signedIn)
        failure = signInFirst;
    else if (fetching)
        failure = serverListLoading;
    else if (server.isEmpty())
        failure = chooseServer;
    else
        failure = TunnelPolicy::executables(games, gameIds, launchFiles);

    if (!failure.isEmpty()) {
        setState(Error);
        message = failure;
        emit changed();
        emit notice(message);
        return;
    }

    setState(Connecting);
    cancelRegionTest();
    connectionGames = gameIds;
    paths = launchFiles;
    rtt = -1;
    lossPercent = -1.0;
    emit changed();
    emit requestProfile(++connectionId, server, false, gameIds);
}

void ClientProvider::connectionAnswered(bool renew, const QByteArray &profile, const QString &error)
{
    if (!signedIn || (state != Connecting && state != Connected))
        return;

    // A granted answer leaves the message alone: it may hold an error line of the running
    // engine, which must survive until the engine exits.
    if (error.isEmpty()) {
        if (renew)
            return;
        TunnelPolicy::Profile parsed;
        const QString unusable = TunnelPolicy::parseProfile(profile, parsed);
        if (unusable.isEmpty()) {
            if (worker.state() == QProcess::NotRunning)
                startEngine(profile);
            return;
        }
        message = unusable;
    } else {
        message = error;
    }
    failConnection();
}

void ClientProvider::startEngine(const QByteArray &profile)
{
    renewTimer.start();
    statusLines.clear();
    worker.start(programPath(QStringLiteral("tovrin-tunnel")), {}, QIODevice::ReadWrite);
    if (worker.state() == QProcess::NotRunning)
        return; // the start-failure handler has already settled the state
    worker.write(startLine(paths, profile));
    deadlineTimer.start(timeouts.connectMs);
    emit changed();
}

void ClientProvider::failConnection()
{
    reconnectPending = false;
    stopWorker();
    if (worker.state() == QProcess::NotRunning)
        setState(Error);
    emit changed();
    emit notice(message);
}

void ClientProvider::renewGrant()
{
    emit requestProfile(connectionId, selectedServer, true, connectionGames);
}

// One read of the engine's output, however many lines it brings, ends in at most one notice
// and one changed(): an engine that floods its output must not flood the window with updates.
void ClientProvider::readWorker()
{
    bool counted = false;
    std::optional<QString> error;
    for (const QByteArray &line : statusLines.take(worker.readAllStandardOutput())) {
        if (state == Disconnecting || !signedIn)
            continue;
        const EngineStatus status = EngineStatus::parse(line);
        counted = true;
        if (status.error)
            error = status.error;
        readStatusLine(status);
    }
    if (error) {
        message = *error;
        emit notice(message);
    }
    if (counted)
        emit changed();
    // No status line is that long: the engine is not speaking the protocol. The exit handler
    // reports it as stopped.
    if (statusLines.overflowed() && worker.state() != QProcess::NotRunning)
        worker.kill();
}

void ClientProvider::readStatusLine(const EngineStatus &status)
{
    if (status.connected && (state == Connecting || state == Connected)) {
        deadlineTimer.stop();
        rtt = status.rtt;
        lossPercent = status.lossPercent;
        if (!sessionStart.isValid())
            sessionStart = now();
        activeGames = connectionGames;
        activeServer = selectedServer;
        setState(Connected);
    }
}

void ClientProvider::stopWorker()
{
    ++connectionId;
    renewTimer.stop();
    if (worker.state() != QProcess::NotRunning) {
        setState(Disconnecting);
        worker.closeWriteChannel();
        deadlineTimer.start(timeouts.stopMs);
    } else {
        deadlineTimer.stop();
        setState(Disconnected);
    }
    emit changed();
}

void ClientProvider::cancelConnection()
{
    reconnectPending = false;
    stopWorker();
}

void ClientProvider::disconnectSession()
{
    cancelConnection();
}

void ClientProvider::engineDeadlinePassed()
{
    if (state == Connecting)
        message = connectDeadlinePassed;
    worker.kill();
}

void ClientProvider::engineExited()
{
    readWorker();
    renewTimer.stop();
    deadlineTimer.stop();
    if (state != Disconnecting && message.isEmpty())
        message = engineStopped;
    finishSession();
    const bool reconnect = takePendingReconnect();
    setState(message.isEmpty() ? Disconnected : Error);
    emit changed();
    if (reconnect && signedIn && !selected.isEmpty())
        connectSession();
}

void ClientProvider::engineFailed(QProcess::ProcessError error)
{
    if (error != QProcess::FailedToStart)
        return;
    renewTimer.stop();
    deadlineTimer.stop();
    setState(Error);
    message = engineUnavailable;
    emit changed();
}

void ClientProvider::checkRoute()
{
    emit notice(state == Connected ? handshakeConfirmed : connectFirst);
}
