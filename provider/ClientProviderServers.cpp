/*
 * Turns the service's server list into selectable routes and keeps one of them selected.
 * requestServerList() sends a numbered request, receiveServers() accepts the answer with the
 * current number, and routeEntries() flattens it into routes. filterRoutes() then derives servers,
 * the routes that carry all selected games, and picks selectedServer from them. setAccount()
 * resets this state for another user, and selectionChanged() repeats the filtering and restarts a
 * connection when needed.
 */
#include "provider/ClientProvider.h"

#include <QCryptographicHash>

#include <algorithm>

namespace {

const QString directRouteName = QStringLiteral("مستقیم");
const QString otherRegion = QStringLiteral("سایر");

// A route entry's "id" names a route only when it is a string; any other value never matches.
bool hasId(const QVariantMap &entry, const QString &id)
{
    const QVariant value = entry.value(QStringLiteral("id"));
    return value.typeId() == QMetaType::QString && value.toString() == id;
}

// An added program travels to the service as "custom".
QString serviceGameKey(const QString &gameId)
{
    return gameId.startsWith(QStringLiteral("local:")) ? QStringLiteral("custom") : gameId;
}

QVariantMap routeEntry(const QVariantMap &server, const QVariantMap &route)
{
    // The entry starts with the server's own fields. Its id then becomes the route's id, and the
    // server's id moves to node.
    QVariantMap entry = server;
    entry.remove(QStringLiteral("routes"));
    entry.insert(QStringLiteral("node"), server.value(QStringLiteral("id")));
    entry.insert(QStringLiteral("id"), route.value(QStringLiteral("id")));
    entry.insert(QStringLiteral("routeName"), route.value(QStringLiteral("name")));
    if (server.value(QStringLiteral("region")).toString().isEmpty())
        entry.insert(QStringLiteral("region"), otherRegion);
    return entry;
}

QVariantList routeEntries(const QVariantList &serverList)
{
    QVariantList entries;
    for (const QVariant &element : serverList) {
        const QVariantMap server = element.toMap();
        const QString id = server.value(QStringLiteral("id")).toString();
        if (id.isEmpty() || server.value(QStringLiteral("name")).toString().isEmpty())
            continue;
        QVariantList serverRoutes = server.value(QStringLiteral("routes")).toList();
        // A missing routes key differs from an empty list: server n1 without the key gets one
        // direct route with id n1, while an empty list gives no entry.
        if (!server.contains(QStringLiteral("routes")))
            serverRoutes.append(
                QVariantMap{{QStringLiteral("id"), id}, {QStringLiteral("name"), directRouteName}});
        for (const QVariant &route : serverRoutes)
            entries.append(routeEntry(server, route.toMap()));
    }
    return entries;
}

} // namespace

void ClientProvider::setAccount(bool nowSignedIn, const QString &username)
{
    cancelRegionTest();
    // Cleared before the worker stops, so no reconnect wanted by the previous account is left
    // over.
    reconnectPending = false;
    stopWorker();
    finishSession();

    signedIn = nowSignedIn;
    // finishSession() has just added the open session to this list, so clearing it afterwards
    // removes that record too.
    sessions.clear();
    tests.clear();
    samples.clear();
    fetching = false;
    // An answer still on its way for the previous account now carries an old number and is ignored
    // by receiveServers().
    ++serverRequestId;
    catalogError.clear();
    selectedServer.clear();
    routes.clear();
    servers.clear();
    message.clear();

    // The hash has a fixed length and hexadecimal digits, so a slash in the username cannot create
    // another level in the settings key.
    const QByteArray digest =
        QCryptographicHash::hash(username.toUtf8(), QCryptographicHash::Sha256).toHex();
    accountKey = QStringLiteral("gameServer/") + QString::fromLatin1(digest);

    if (signedIn)
        requestServerList();
    emit changed();
}

void ClientProvider::refreshServers()
{
    if (!signedIn || fetching || state == Connecting || state == Connected)
        return;
    requestServerList();
}

void ClientProvider::requestServerList()
{
    // Set before the signal is emitted: an answer delivered during the emit clears the flag, and
    // setting it afterwards would leave it stuck.
    fetching = true;
    cancelRegionTest();
    catalogError.clear();
    emit changed();
    emit requestServers(++serverRequestId);
}

void ClientProvider::receiveServers(quint64 requestId, const QVariantList &serverList,
                                    const QString &error)
{
    if (!signedIn || requestId != serverRequestId)
        return;
    fetching = false;
    catalogError = error;
    // On an error the routes already held stay in place and catalogError tells what happened.
    if (error.isEmpty()) {
        routes = routeEntries(serverList);
        filterRoutes();
    }
    emit changed();
}

void ClientProvider::filterRoutes()
{
    cancelRegionTest();
    servers.clear();
    for (const QVariant &route : std::as_const(routes)) {
        const QStringList excluded =
            route.toMap().value(QStringLiteral("excluded_games")).toStringList();
        // With nothing selected, all routes pass. An added program is looked up as custom, so one
        // such program drops each route that excludes custom.
        const bool carriesEveryGame =
            std::none_of(selected.cbegin(), selected.cend(), [&excluded](const QString &gameId) {
                return excluded.contains(serviceGameKey(gameId));
            });
        if (carriesEveryGame)
            servers.append(route);
    }

    // Before the first account change there is no key to read.
    const QString stored = accountKey.isEmpty() ? QString() : settings.value(accountKey).toString();
    // The first route is the fallback, and the stored choice replaces it if it is still offered.
    // The setting is not changed here, so a choice that is filtered out returns once its route
    // does.
    selectedServer.clear();
    if (!servers.isEmpty()) {
        const QVariant first = servers.constFirst().toMap().value(QStringLiteral("id"));
        if (first.typeId() == QMetaType::QString)
            selectedServer = first.toString();
    }
    if (offersRoute(stored))
        selectedServer = stored;
}

bool ClientProvider::offersRoute(const QString &id) const
{
    return std::any_of(servers.cbegin(), servers.cend(),
                       [&id](const QVariant &server) { return hasId(server.toMap(), id); });
}

void ClientProvider::selectServer(const QString &id)
{
    if (fetching || state == Connecting || state == Connected || state == Disconnecting)
        return;
    if (!offersRoute(id))
        return;
    selectedServer = id;
    settings.setValue(accountKey, id);
    message.clear();
    emit changed();
}

void ClientProvider::selectionChanged()
{
    // Filter first, so that a reconnect starts from a route that fits the new selection.
    filterRoutes();
    if (state == Connecting || state == Connected || reconnectPending) {
        // An empty selection stops the connection without asking for a new one.
        reconnectPending = !selected.isEmpty();
        stopWorker();
        // If the stop is already complete, the reconnect starts here; otherwise reconnectPending
        // stays set.
        if (state == Disconnected && takePendingReconnect())
            connectSession();
    }
    emit changed();
}
