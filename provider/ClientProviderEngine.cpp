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
//   Connecting, Connected  renewal unanswered while the grant lasts   unchanged (tried again)
//   Connecting, Connected  renewal unanswered once the grant is over  as a refused renewal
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
//                                                                     else Error, told by a notice
//                                                                     when no stop was asked for;
//                                                                     then the pending reconnect,
//                                                                     if any
//
// A renewal that gets no answer (the service unreachable, a timeout, a server error) is tried
// again with a growing pause for as long as the grant it was to extend lasts; the service
// states no lifetime, so a grant is taken to last one renewal interval past the moment its
// renewal fell due. Meanwhile the model's "renewalRetrying" is true.
//
// A selection change while no engine runs yet reconnects at once.

#include "provider/ClientProvider.h"

#include "policy/TunnelPolicy.h"
#include "provider/EngineStatus.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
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
    renewRetryTimer.setSingleShot(true);
    connect(&renewRetryTimer, &QTimer::timeout, this, &ClientProvider::retryRenewal);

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
        if (renew && renewalRetrying) {
            stopRenewals();
            renewTimer.start();
            emit changed();
        }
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

void ClientProvider::receiveUnansweredRenewal(quint64 requestId, const QString &error)
{
    if (requestId != connectionId || !signedIn || (state != Connecting && state != Connected))
        return;
    // Tried again after the pause, or when the grant ends if that comes first; the retry
    // then finds the grant over and ends the connection.
    renewalError = error;
    renewTimer.stop();
    renewRetryTimer.start(int(std::min<qint64>(renewRetryPause, grantLasts.remainingTime())));
    renewRetryPause = std::min(renewRetryPause * 2, timeouts.renewRetryMaxMs);
    if (!std::exchange(renewalRetrying, true))
        emit changed();
}

void ClientProvider::startEngine(const QByteArray &profile)
{
    stopRenewals();
    renewTimer.start();
    statusLines.clear();
    engineErrorTold.clear();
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
    grantLasts.setRemainingTime(timeouts.renewMs);
    sendRenewal();
}

void ClientProvider::sendRenewal()
{
    emit requestProfile(connectionId, selectedServer, true, connectionGames);
}

void ClientProvider::retryRenewal()
{
    if (!grantLasts.hasExpired()) {
        sendRenewal();
        return;
    }
    message = renewalError;
    failConnection();
}

// Stops the renewals of the connection, and any retry with them.
void ClientProvider::stopRenewals()
{
    renewTimer.stop();
    renewRetryTimer.stop();
    renewRetryPause = timeouts.renewRetryMs;
    renewalRetrying = false;
    renewalError.clear();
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
        engineErrorTold = message;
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
    stopRenewals();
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
    stopRenewals();
    deadlineTimer.stop();
    // The user hears of an end they did not ask for on whatever page is open.
    const bool unasked = state != Disconnecting;
    if (unasked && message.isEmpty())
        message = engineStopped;
    finishSession();
    const bool reconnect = takePendingReconnect();
    setState(message.isEmpty() ? Disconnected : Error);
    emit changed();
    if (unasked && message != engineErrorTold)
        emit notice(message);
    if (reconnect && signedIn && !selected.isEmpty())
        connectSession();
}

void ClientProvider::engineFailed(QProcess::ProcessError error)
{
    if (error != QProcess::FailedToStart)
        return;
    stopRenewals();
    deadlineTimer.stop();
    setState(Error);
    message = engineUnavailable;
    emit changed();
}

void ClientProvider::checkRoute()
{
    emit notice(state == Connected ? handshakeConfirmed : connectFirst);
}
