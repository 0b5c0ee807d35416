#include "provider/ClientProvider.h"

void ClientProvider::finishSession() {}

QVariantList ClientProvider::filteredSessions(const QString &, int) const
{
    return {};
}

void ClientProvider::exportCsv(const QUrl &, const QString &, int) {}
