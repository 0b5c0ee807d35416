#include "provider/ClientProvider.h"

void ClientProvider::loadGames() {}

void ClientProvider::toggleGame(const QString &) {}

void ClientProvider::favorite(const QString &) {}

void ClientProvider::addGame(const QUrl &, const QString &, bool) {}

void ClientProvider::bindExecutable(const QString &, const QUrl &) {}
