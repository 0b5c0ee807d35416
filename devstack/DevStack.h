#pragma once

#include "AccountApi.h"
#include "AccountStore.h"
#include "BrowserCodes.h"
#include "GrantBook.h"
#include "NodeNetwork.h"
#include "RequestLog.h"
#include "StackConfig.h"
#include "WebPages.h"

#include <QHttpServer>
#include <QObject>
#include <QTimer>

// The development service stack: the account API and web pages on 127.0.0.1 over plain
// HTTP, and the WireGuard nodes that its grants point at, all from one configuration.
class DevStack : public QObject
{
    Q_OBJECT

public:
    explicit DevStack(const StackConfig &config, QObject *parent = nullptr);

    // Brings up the nodes and the HTTP server (on `port`, or the configuration's when 0, or
    // any free one when both are 0), which closes a connection idle for `idleMs`. Empty on
    // success, else what failed.
    QString start(int port, const QString &logPath, int idleMs);
    QString origin() const;

    // A command from the stack's standard input: "silence <id>" cuts a node or a route,
    // "restore <id>" brings it back, "outage <ms>" makes the account API answer 503 for that
    // many milliseconds. Returns the answer line.
    QString command(const QString &line);

private:
    StackConfig config;
    NodeNetwork network;
    AccountStore accounts;
    BrowserCodes codes;
    GrantBook grants;
    AccountApi api;
    WebPages pages;
    RequestLog log;
    QHttpServer server;
    QTimer grantTimer;
    quint16 port = 0;
};
