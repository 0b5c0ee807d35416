#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// The stack's configuration, read from one JSON file (devstack/devstack.json is the committed
// default): the HTTP port, the accounts, and the regions with their nodes and routes, each
// with the one-way delay and answer loss its WireGuard relay applies.
struct StackConfig
{
    struct Account
    {
        QString username;
        QString password;
        QString displayName;
        // The "subscription" object as the account API returns it; null for none.
        QJsonValue subscription;
    };
    struct Route
    {
        QString id;
        QString name;
        int delayMs = 0;
        double lossPercent = 0;
        bool silent = false;
        int port = 0;
    };
    struct Node
    {
        QString id;
        QString name;
        QString region;
        QStringList excludedGames;
        bool hasRoutes = false; // without routes, the node id is its one route
        Route direct;           // the node's own id, as the region test reaches it
        QList<Route> routes;
    };

    int port = 0;
    int tokenLifetimeSeconds = 3600;
    int grantLifetimeSeconds = 120;
    qint64 bytesPerRenewal = 0;
    QList<Account> accounts;
    QList<Node> nodes;

    // Empty on success; otherwise one line that names the file and the field at fault.
    static QString load(const QString &path, StackConfig &config);
    static QString parse(const QByteArray &json, StackConfig &config);
};
