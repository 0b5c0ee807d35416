/*
 * Builds the provider, publishes its whole state as one map, stores the display preferences and
 * hands each profile answer to the part that asked for it. model() is computed afresh on each call
 * from fields that the connection, catalogue and region test code share, so a change shows only
 * once changed() is emitted and the map is read again. Construction loads the games and connects
 * the engine's signals; destruction undoes this by ending the region test and then the engine.
 */
#include "provider/ClientProvider.h"

#include <QCoreApplication>

namespace {

constexpr int smallestScale = 85;
constexpr int largestScale = 130;
constexpr int defaultScale = 100;

// Stored preferences may have been written by other means; a value that does not read as its
// type gives the default.
bool storedBool(const QVariant &value, bool fallback)
{
    // Some settings backends return a saved bool as text, so both forms are accepted. For example,
    // " TRUE " and 1 read as true, while "yes" or a missing key gives the fallback.
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    const QString text = value.toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1"))
        return true;
    if (text == QLatin1String("false") || text == QLatin1String("0"))
        return false;
    return fallback;
}

int storedInt(const QVariant &value, int fallback)
{
    // toInt() returns 0 on failure, which could pass for a stored number; the flag tells the two
    // apart.
    bool readable = false;
    const int number = value.toInt(&readable);
    return readable ? number : fallback;
}

QString executableSuffix()
{
#ifdef Q_OS_WIN
    return QStringLiteral(".exe");
#else
    return QString();
#endif
}

} // namespace

ClientProvider::ClientProvider(QObject *parent)
    : Provider(parent), programFolder(QCoreApplication::applicationDirPath())
{
    loadGames();
    wireEngine();
}

ClientProvider::~ClientProvider()
{
    // Runs while all members still exist. With the default time limits, shutDownEngine() can block
    // for 6500 ms waiting for the engine to exit, then 2000 ms more after killing it.
    cancelRegionTest();
    shutDownEngine();
}

void ClientProvider::setProgramFolder(const QString &folder)
{
    programFolder = folder;
}

void ClientProvider::setTimeouts(const Timeouts &newTimeouts)
{
    timeouts = newTimeouts;
    // The constructor has already given this timer the default interval through wireEngine(), so
    // replacing the struct alone would not reach it.
    renewTimer.setInterval(timeouts.renewMs);
}

// A profile answer belongs either to the region test's current probe or to the connection.
void ClientProvider::receiveProfile(quint64 requestId, bool renew, const QByteArray &profile,
                                    const QString &error)
{
    // Stopping a connection advances connectionId, so a late answer to a cancelled request matches
    // neither branch and is dropped. Probe ids start at 2^63 and connection ids at 0, which keeps
    // the two ranges apart.
    if (awaitsProbeProfile(requestId))
        probeAnswered(profile, error);
    else if (requestId == connectionId)
        connectionAnswered(renew, profile, error);
}

QString ClientProvider::programPath(const QString &name) const
{
    return programFolder + QLatin1Char('/') + name + executableSuffix();
}

QVariantMap ClientProvider::gatewayOf(const QVariantList &servers, const QString &selectedServer,
                                      int state, int rtt, double lossPercent,
                                      const QString &activeServer)
{
    QVariantMap entry;
    for (const QVariant &server : servers) {
        const QVariant id = server.toMap().value(QStringLiteral("id"));
        // An id that is not a string never matches. If several entries share the id, the last one
        // wins; if none does, the entry stays empty.
        if (id.typeId() == QMetaType::QString && id.toString() == selectedServer)
            entry = server.toMap();
    }
    if (state == Connected && rtt > 0)
        entry.insert(QStringLiteral("rtt"), rtt);
    // Loss is shown only for the route the engine is using, not one merely selected. The initial
    // -1.0 means no measurement and is left out, while 0.0 is a real result and is kept.
    if (state == Connected && activeServer == selectedServer && lossPercent >= 0.0 &&
        lossPercent <= 100.0)
        entry.insert(QStringLiteral("lossPercent"), lossPercent);
    return entry;
}

QVariantMap ClientProvider::model() const
{
    const QVariantMap capabilities{{QStringLiteral("appRouting"), true},
                                   {QStringLiteral("multiPath"), false}};
    return {
        {QStringLiteral("games"), games},
        {QStringLiteral("servers"), servers},
        {QStringLiteral("selected"), selected},
        {QStringLiteral("favorites"), favorites},
        {QStringLiteral("selectedServer"), selectedServer},
        {QStringLiteral("activeServer"), activeServer},
        {QStringLiteral("activeGames"), activeGames},
        {QStringLiteral("state"), int(state)},
        {QStringLiteral("error"), message},
        {QStringLiteral("available"), !servers.isEmpty()},
        {QStringLiteral("demo"), false},
        {QStringLiteral("capabilities"), capabilities},
        {QStringLiteral("gateway"),
         gatewayOf(servers, selectedServer, state, rtt, lossPercent, activeServer)},
        {QStringLiteral("sessions"), sessions},
        {QStringLiteral("tests"), tests},
        {QStringLiteral("samples"), samples},
        {QStringLiteral("regionPings"), regionPings},
        {QStringLiteral("probeRoute"), probeRoute},
        {QStringLiteral("recommendedRoute"), recommendedRoute},
        {QStringLiteral("testing"), false},
        {QStringLiteral("progress"), 0},
        {QStringLiteral("signedIn"), signedIn},
        {QStringLiteral("fetching"), fetching},
        {QStringLiteral("catalogError"), catalogError},
        {QStringLiteral("reduced"), storedBool(settings.value(QStringLiteral("reduced")), false)},
        {QStringLiteral("scale"), storedInt(settings.value(QStringLiteral("scale")), defaultScale)},
        {QStringLiteral("renewalRetrying"), renewalRetrying},
    };
}

void ClientProvider::savePreferences(bool reduce, int scale)
{
    settings.setValue(QStringLiteral("reduced"), reduce);
    // Out-of-range scales are pulled to the nearest limit: 200 is stored as 130 and 50 as 85.
    settings.setValue(QStringLiteral("scale"), std::clamp(scale, smallestScale, largestScale));
    settings.sync();
    emit changed();
}

void ClientProvider::cancelTest() {}
