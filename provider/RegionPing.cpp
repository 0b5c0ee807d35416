#include "provider/ClientProvider.h"

void ClientProvider::testRegion(const QString &) {}

void ClientProvider::cancelRegionTest() {}

void ClientProvider::nextProbe() {}

void ClientProvider::probeProfile(const QByteArray &, const QString &) {}

void ClientProvider::finishProbe(const QVariantMap &) {}
