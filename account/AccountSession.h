#pragma once

#include "account/LimitedNetworkAccess.h"

#include <QByteArray>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTimer>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

class QTcpSocket;

// The one object that talks to the account web API under "/api/desktop/". It holds the
// signed-in account in memory only (the token is never written anywhere), signs in with a
// password or through the browser, keeps the subscription fresh, ends the session on the
// service's word or after an hour, and answers the provider's server-list and game-profile
// requests with signals carrying the provider's request ids.
//
// Its implementation is split by concern:
//   AccountSession.cpp   origin, requests, password sign-in, subscription, server list, profile
//   BrowserLogin.cpp     browser sign-in through the loopback callback
class AccountSession : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool authenticated READ authenticated NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool waitingForBrowser READ waitingForBrowser NOTIFY changed)
    Q_PROPERTY(QString username READ username NOTIFY changed)
    Q_PROPERTY(QString displayName READ displayName NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QVariantMap subscription READ subscription NOTIFY changed)
    Q_PROPERTY(bool subscriptionKnown READ subscriptionKnown NOTIFY changed)
    Q_PROPERTY(bool refreshFailed READ refreshFailed NOTIFY changed)

public:
    // Time limits of the account client. Tests shorten them through setTimeouts(); the
    // program always runs with the defaults.
    struct Timeouts
    {
        int transferMs = 12000;     // a transfer that moves no data this long is aborted
        int requestMs = 30000;      // a request not answered in full this long is aborted
        int refreshMs = 45000;      // subscription refresh while signed in
        int sessionMs = 3600000;    // the session ends this long after sign-in
        int browserMs = 300000;     // the whole browser sign-in
        int browserSocketMs = 5000; // one connection to the loopback callback
    };

    explicit AccountSession(QObject *parent = nullptr);

    bool authenticated() const { return !m_token.isEmpty(); }
    bool busy() const { return m_busy; }
    bool waitingForBrowser() const { return m_browserServer.isListening(); }
    QString username() const { return m_username; }
    QString displayName() const { return m_displayName; }
    QString message() const { return m_message; }
    QVariantMap subscription() const { return m_subscription; }
    bool subscriptionKnown() const { return m_subscriptionKnown; }
    bool refreshFailed() const { return m_refreshFailed; }

    // Test seam: shortens the time limits. The refresh interval changes at once; the other
    // limits apply to the timers, requests and connections started afterwards.
    void setTimeouts(const Timeouts &timeouts);

    Q_INVOKABLE void refreshSubscription();
    Q_INVOKABLE void openPlans();
    Q_INVOKABLE void signIn(const QString &username, const QString &password);
    Q_INVOKABLE void openWebsite();
    Q_INVOKABLE void openRegistration();
    Q_INVOKABLE void signOut();

    // Connected by start-up to the provider and to link activation. A link's launch id
    // starts a browser sign-in only while signed out.
    void fetchGameServers(quint64 requestId);
    void fetchGameProfile(quint64 requestId, const QString &server, bool renew,
                          const QStringList &games);
    void beginBrowserLogin(const QString &launchId, bool signup);

signals:
    void changed();
    void authenticationChanged(bool signedIn);
    void gameServersReceived(quint64 requestId, const QVariantList &servers, const QString &error);
    void gameProfileReceived(quint64 requestId, bool renew, const QByteArray &profile,
                             const QString &error);
    // The answer to a renewal that never reached the service or that the service could not
    // serve (no reply, a timed-out transfer, a 5xx status), in place of gameProfileReceived:
    // the grant was neither extended nor refused, so the provider may ask again.
    void renewalUnanswered(quint64 requestId, const QString &error);

private:
    // Requests, password sign-in and subscription.
    static QUrl acceptedOrigin(const QUrl &url);
    QNetworkRequest request(const QString &name) const;
    void sendLogin(const QString &name, const QJsonObject &body);
    void finishLogin(QNetworkReply *reply, const QString &name);
    void verify();
    void finishVerify(QNetworkReply *reply);
    void readSubscription(const QJsonObject &reply);
    void clear(const QString &message);

    // Server list and game profile.
    void finishGameServers(QNetworkReply *reply, quint64 requestId);
    void finishGameProfile(QNetworkReply *reply, quint64 requestId, bool renew);

    // Browser sign-in.
    void stopBrowserLogin();
    void acceptBrowserCallback();
    void resumeBrowserAccepting();
    void expireBrowserLogin();
    void announceBrowserLink();
    void openBrowserPage(bool signup);
    void failBrowserLogin(const QString &message);
    void answerBrowserCallback(QTcpSocket &socket);

    QTcpServer m_browserServer;
    QTimer m_browserTimer;
    QByteArray m_verifier;
    QByteArray m_challenge;
    QString m_launchId;
    QUrl m_origin;
    LimitedNetworkAccess m_network;
    QTimer m_refreshTimer;
    QTimer m_sessionTimer;
    QByteArray m_token;
    QString m_username;
    QString m_displayName;
    QString m_message;
    QVariantMap m_subscription;
    bool m_subscriptionKnown = false;
    bool m_refreshFailed = false;
    bool m_busy = false;
    bool m_verifying = false;
    quint64 m_generation = 0;

    Timeouts m_timeouts;

    // The pause before the loopback listener accepts again after an accept failed.
    static constexpr int acceptRetryMs = 250;
};
