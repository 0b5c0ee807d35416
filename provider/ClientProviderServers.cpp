#include "provider/ClientProvider.h"

#include <QCryptographicHash>

void ClientProvider::setAccount(bool nowSignedIn, const QString &username)
{
    cancelRegionTest();
    reconnectPending = false;
    stopWorker();
    finishSession();

    signedIn = nowSignedIn;
    sessions.clear();
    tests.clear();
    samples.clear();
    fetching = false;
    ++serverRequestId;
    catalogError.clear();
    selectedServer.clear();
    routes.clear();
    servers.clear();
    message.clear();
    if (worker.state() == QProcess::NotRunning)
        state = Disconnected;

    const QByteArray digest =
        QCryptographicHash::hash(username.toUtf8(), QCryptographicHash::Sha256).toHex();
    accountKey = QStringLiteral("gameServer/") + QString::fromLatin1(digest);

    if (signedIn) {
        fetching = true;
        cancelRegionTest();
        catalogError.clear();
        emit changed();
        emit requestServers(++serverRequestId);
    }
    emit changed();
}

void ClientProvider::refreshServers()
{
    if (!signedIn || fetching || state == Connecting || state == Connected)
        return;
    fetching = true;
    cancelRegionTest();
    catalogError.clear();
    emit changed();
    emit requestServers(++serverRequestId);
}

void ClientProvider::receiveServers(quint64, const QVariantList &, const QString &) {}

void ClientProvider::filterRoutes() {}

void ClientProvider::selectServer(const QString &) {}

void ClientProvider::selectionChanged() {}
