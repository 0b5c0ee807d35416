#include "provider/ClientProvider.h"

void ClientProvider::wireEngine()
{
    renewTimer.setInterval(timeouts.renewMs);
    deadlineTimer.setSingleShot(true);
}

void ClientProvider::shutDownEngine() {}

void ClientProvider::beginConnection(const QStringList &, const QString &) {}

void ClientProvider::receiveProfile(quint64, bool, const QByteArray &, const QString &) {}

void ClientProvider::readWorker() {}

void ClientProvider::stopWorker()
{
    ++connectionId;
    renewTimer.stop();
    deadlineTimer.stop();
    state = Disconnected;
    emit changed();
}

void ClientProvider::cancelConnection() {}

void ClientProvider::disconnectSession() {}

void ClientProvider::checkRoute() {}
