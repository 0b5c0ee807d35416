#pragma once

#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QString>

class AccountStore;
class BrowserCodes;
class QHttpServer;

// The web site's pages that the client opens in the browser: the plans, the sign-up page,
// the authorize page with a real sign-in form that sends the browser back to the client's
// loopback callback, and the page that opens the client through a "tovrin://open/<id>" link.
// Every text that comes from a request is HTML-escaped before it is written into a page.
class WebPages
{
public:
    WebPages(AccountStore &accounts, BrowserCodes &codes);

    void install(QHttpServer &server);

private:
    using Response = QHttpServerResponse;

    Response plans();
    Response signup(const QHttpServerRequest &request);
    Response authorizeForm(const QHttpServerRequest &request);
    Response authorize(const QHttpServerRequest &request);
    Response linkForm();
    Response createLink(const QHttpServerRequest &request);
    Response continueLink(const QHttpServerRequest &request);

    QString signInForm(const QString &action, const QString &hiddenFields, const QString &error);
    static Response redirectToClient(int port, const QByteArray &code, const QByteArray &state);
    static Response page(const QString &title, const QString &body,
                         Response::StatusCode status = Response::StatusCode::Ok,
                         bool refresh = false);

    AccountStore &accounts;
    BrowserCodes &codes;
};
