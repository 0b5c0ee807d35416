#pragma once

#include "wireguard/Key.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <QVariantList>

class ClientProvider;

// Canned data the tests share: the account service's server lists, the WireGuard profiles it
// grants, and signing a provider in the way the account client does.
namespace Fixtures {

// A node of the service's server list, reached directly (no "routes").
QJsonObject node(const QString &id = QStringLiteral("fra-1"),
                 const QString &name = QStringLiteral("Frankfurt 1"),
                 const QString &region = QStringLiteral("Europe"));
// A route of a node's "routes".
QJsonObject route(const QString &id, const QString &name);
// The body of the service's "servers" answer.
QJsonObject serverList(const QJsonArray &nodes = {node()});
// "fra-1" (Frankfurt, Europe, without valorant, routes "fra-1-a" and "fra-1-b") and "ist-1"
// (Istanbul, reached directly).
QJsonArray twoNodes();

// The base64 text of a key.
QByteArray base64(const wireguard::Key &key);
// 32 bytes of `byte` in base64: a key for profiles that are read but never shake hands.
QByteArray fixedKey(char byte);
// A standard WireGuard profile as the service grants it: one peer that carries all traffic.
QByteArray wireGuardProfile(const QByteArray &endpoint = "node.example:51820",
                            const QByteArray &privateKey = fixedKey('\x11'),
                            const QByteArray &publicKey = fixedKey('\x22'),
                            const QByteArray &presharedKey = {});

// Signs the provider in through its slot, as the account client does, and returns the id of
// the server-list request it sends (0 unless exactly one came).
quint64 signIn(ClientProvider &provider, const QString &username = QStringLiteral("player"));
// signIn(), then answers that request with `servers`; false when no request came.
bool signInWithServers(ClientProvider &provider, const QVariantList &servers,
                       const QString &username = QStringLiteral("player"));
// The ids of the routes the provider offers, in its order.
QStringList offeredIds(const ClientProvider &provider);

} // namespace Fixtures
