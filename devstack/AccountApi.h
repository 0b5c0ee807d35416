#pragma once

#include <QDeadlineTimer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonObject>

#include <chrono>

class AccountStore;
class BrowserCodes;
class GrantBook;
class QHttpServer;
struct StackConfig;

// The account web API under "/api/desktop/": sign-in with a password or a browser code, the
// link registration, the account with its subscription, the server list, connection grants
// and their renewal, and sign-out. Every reply is a compact JSON object; a missing, unknown
// or expired token gets 401.
class AccountApi
{
public:
    AccountApi(const StackConfig &config, AccountStore &accounts, BrowserCodes &codes,
               GrantBook &grants);

    void install(QHttpServer &server);
    // For this long from now every API request is answered 503 without being handled, as a
    // service that is down would answer; the web pages stay up.
    void beginOutage(std::chrono::milliseconds length);

private:
    using Response = QHttpServerResponse;

    Response login(const QHttpServerRequest &request);
    Response browser(const QHttpServerRequest &request);
    Response link(const QHttpServerRequest &request);
    Response me(const QHttpServerRequest &request);
    Response servers(const QHttpServerRequest &request);
    Response gameProfile(const QHttpServerRequest &request);
    Response logout(const QHttpServerRequest &request);

    // The account of the request's bearer token, or empty.
    QString signedInUser(const QHttpServerRequest &request);
    QJsonObject signedIn(const QString &username);
    QJsonObject serverObject(int index) const;

    static QJsonObject bodyOf(const QHttpServerRequest &request);
    static Response reply(const QJsonObject &object,
                          Response::StatusCode status = Response::StatusCode::Ok);
    static Response refused(const QString &message,
                            Response::StatusCode status = Response::StatusCode::Unauthorized);

    const StackConfig &config;
    AccountStore &accounts;
    BrowserCodes &codes;
    GrantBook &grants;
    QDeadlineTimer outage;
};
