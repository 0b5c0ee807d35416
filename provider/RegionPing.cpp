#include "policy/TunnelPolicy.h"
#include "provider/ClientProvider.h"

#include <QJsonDocument>
#include <QJsonObject>

// The region test: every node of a region is measured in turn with tovrin-hopmeter, one probe
// at a time, and the node with the most replies (then the smallest time) is recommended.
// probeRequestId is the test's generation: every handler compares the value it remembered
// with the current one and does nothing when they differ.

namespace {

const QString probeNotStarted = QStringLiteral("ابزار تست اجرا نشد.");
const QString probeFailed = QStringLiteral("تست مسیر انجام نشد.");

QVariantMap failure(const QString &message)
{
    return {{QStringLiteral("error"), message}};
}

QByteArray probeInput(const TunnelPolicy::Profile &profile)
{
    // QJsonObject writes its members sorted by key: Endpoint, Private, Psk, Public, the order
    // of the probe's input.
    const QJsonObject input{{QStringLiteral("Endpoint"), QString::fromUtf8(profile.endpoint)},
                            {QStringLiteral("Private"), QString::fromUtf8(profile.privateKey)},
                            {QStringLiteral("Psk"), QString::fromUtf8(profile.presharedKey)},
                            {QStringLiteral("Public"), QString::fromUtf8(profile.publicKey)}};
    return QJsonDocument(input).toJson(QJsonDocument::Compact);
}

} // namespace

void ClientProvider::testRegion(const QString &region)
{
    cancelRegionTest();
    const bool idle = state == Disconnected || state == Error;
    if (!signedIn || fetching || selected.isEmpty() || !idle)
        return;
    for (const QVariant &server : std::as_const(servers)) {
        const QVariantMap entry = server.toMap();
        const QString id = entry.value(QStringLiteral("id")).toString();
        // A route without an id cannot be selected, and an empty probeRoute means no test.
        if (!id.isEmpty() && entry.value(QStringLiteral("region")).toString() == region)
            probeQueue.append(id);
    }
    nextProbe();
}

void ClientProvider::cancelRegionTest()
{
    ++probeRequestId;
    probeRoute.clear();
    probeQueue.clear();
    recommendedRoute.clear();
    regionPings.clear();
    if (probeProcess) {
        // Deleted once it has ended: deleting a process that still runs makes Qt block on it.
        probeProcess->disconnect(this);
        connect(probeProcess, &QProcess::finished, probeProcess, &QObject::deleteLater);
        probeProcess->kill();
        probeProcess = nullptr;
    }
    emit changed();
}

bool ClientProvider::awaitsProbeProfile(quint64 requestId) const
{
    return requestId == probeRequestId && !probeRoute.isEmpty();
}

void ClientProvider::probeAnswered(const QByteArray &profile, const QString &error)
{
    // Only a node that still waits for its profile takes one: a duplicate answer must not start
    // a second probe beside the running one.
    if (signedIn && !probeProcess)
        probeProfile(profile, error);
}

void ClientProvider::nextProbe()
{
    if (probeQueue.isEmpty()) {
        // The test is over: whatever still belongs to it is stale from now on.
        ++probeRequestId;
        probeRoute.clear();
        recommendRoute();
        emit changed();
        return;
    }
    probeRoute = probeQueue.takeFirst();
    emit changed();
    emit requestProfile(++probeRequestId, probeRoute, false, selected);
}

void ClientProvider::recommendRoute()
{
    int bestReplies = 0;
    int bestMs = -1;
    for (const QVariant &server : std::as_const(servers)) {
        const QString id = server.toMap().value(QStringLiteral("id")).toString();
        const QVariantMap result = regionPings.value(id).toMap();
        const int replies = result.value(QStringLiteral("replies"), 0).toInt();
        const int ms = result.value(QStringLiteral("ms"), -1).toInt();
        if (ms < 0 || replies <= 0)
            continue;
        const bool better = recommendedRoute.isEmpty() || replies > bestReplies ||
                            (replies == bestReplies && ms < bestMs);
        if (better) {
            recommendedRoute = id;
            bestReplies = replies;
            bestMs = ms;
        }
    }
}

void ClientProvider::probeProfile(const QByteArray &profileText, const QString &error)
{
    TunnelPolicy::Profile profile;
    const QString message =
        error.isEmpty() ? TunnelPolicy::parseProfile(profileText, profile) : error;
    if (!message.isEmpty()) {
        finishProbe(failure(message));
        return;
    }

    probeProcess = new QProcess(this);
    QProcess *process = probeProcess;
    const quint64 generation = probeRequestId;
    connect(process, &QProcess::errorOccurred, this, [this, generation](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart && generation == probeRequestId)
            finishProbe(failure(probeNotStarted));
    });
    connect(process, &QProcess::finished, this,
            [this, process, generation](int exitCode, QProcess::ExitStatus status) {
                if (generation != probeRequestId)
                    return;
                const QJsonObject output =
                    QJsonDocument::fromJson(process->readAllStandardOutput()).object();
                const bool measured = status == QProcess::NormalExit && exitCode == 0 &&
                                      output.contains(QStringLiteral("replies"));
                finishProbe(measured ? output.toVariantMap() : failure(probeFailed));
            });
    QTimer::singleShot(timeouts.probeKillMs, Qt::CoarseTimer, process, &QProcess::kill);

    process->start(programPath(QStringLiteral("tovrin-hopmeter")), {}, QIODevice::ReadWrite);
    if (generation != probeRequestId)
        return; // it failed to start, and the test has moved on
    process->write(probeInput(profile));
    process->closeWriteChannel();
}

void ClientProvider::finishProbe(const QVariantMap &result)
{
    regionPings.insert(probeRoute, result);
    if (probeProcess) {
        probeProcess->deleteLater();
        probeProcess = nullptr;
    }
    nextProbe();
}
