#pragma once

#include "provider/EngineStatus.h"
#include "provider/Provider.h"
#include "provider/StatusLines.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QProcess>
#include <QSettings>
#include <QTimer>
#include <QUrl>
#include <QVariantList>

#include <functional>

// The provider of the tunnelling service: the server catalogue and the selected route, the
// game catalogue, the tunnel engine session, the route probes, the live test and the
// session history, all published through model().
//
// Its implementation is split by concern:
//   ClientProvider.cpp          construction, model map, preferences, profile answers routed
//                               to the connection or the region test
//   ClientProviderServers.cpp   account change, server list, route filter and selection
//   ClientProviderGames.cpp     game catalogue, selection, favourites, launch-file bindings
//   ClientProviderEngine.cpp    the connection's state machine (its table heads the file) and
//                               the tunnel engine session: connect, renew, stop, deadlines
//   ClientProviderHistory.cpp   session records, filtering, CSV export
//   ClientProviderPing.cpp      live handshake test of the running session
//   RegionPing.cpp              region test: probing every node and recommending one
class ClientProvider : public Provider
{
    Q_OBJECT

public:
    // Time limits of the provider. Tests shorten them through setTimeouts(); the program
    // always runs with the defaults.
    struct Timeouts
    {
        int renewMs = 40000;
        // A renewal that got no answer is tried again after this pause, doubled after each
        // further failure up to the longest pause.
        int renewRetryMs = 2000;
        int renewRetryMaxMs = 10000;
        int connectMs = 90000;
        int stopMs = 8000;
        int shutdownWaitMs = 6500;
        int shutdownKillWaitMs = 2000;
        int probeKillMs = 16000;
    };

    explicit ClientProvider(QObject *parent = nullptr);
    ~ClientProvider() override;

    QVariantMap model() const override;

    // The model's "gateway": the selected route entry, with the live figures of a running
    // connection where they are meaningful.
    static QVariantMap gatewayOf(const QVariantList &servers, const QString &selectedServer,
                                 int state, int rtt, double lossPercent,
                                 const QString &activeServer);

    // Test seams: the folder that holds tovrin-tunnel and tovrin-hopmeter (the program's own
    // folder by default), the time limits, and the clock that dates sessions and tests (the
    // local date and time by default).
    void setProgramFolder(const QString &folder);
    void setTimeouts(const Timeouts &timeouts);
    void setClock(const std::function<QDateTime()> &clock);

    Q_INVOKABLE void refreshServers();
    Q_INVOKABLE void selectServer(const QString &id);
    Q_INVOKABLE void testRegion(const QString &region);
    Q_INVOKABLE void cancelRegionTest();
    Q_INVOKABLE void bindExecutable(const QString &id, const QUrl &url);
    Q_INVOKABLE void cancelConnection() override;
    Q_INVOKABLE void disconnectSession() override;
    Q_INVOKABLE void checkRoute() override;
    Q_INVOKABLE void toggleGame(const QString &id);
    Q_INVOKABLE void favorite(const QString &id);
    Q_INVOKABLE void addGame(const QUrl &url, const QString &name, bool application = false);
    Q_INVOKABLE void savePreferences(bool reduce, int scale);
    Q_INVOKABLE void runTest();
    Q_INVOKABLE void cancelTest();
    Q_INVOKABLE void exportCsv(const QUrl &url, const QString &game, int days);
    Q_INVOKABLE QVariantList filteredSessions(const QString &gameId, int days) const;

public slots:
    void receiveServers(quint64 requestId, const QVariantList &servers, const QString &error);
    void receiveProfile(quint64 requestId, bool renew, const QByteArray &profile,
                        const QString &error);
    void receiveUnansweredRenewal(quint64 requestId, const QString &error);
    void setAccount(bool signedIn, const QString &username);

signals:
    void requestServers(quint64 id);
    void requestProfile(quint64 id, const QString &server, bool renew, const QStringList &games);

protected:
    void beginConnection(const QStringList &games, const QString &server) override;

private:
    QString programPath(const QString &name) const;

    // Server catalogue and selection.
    void filterRoutes();
    void selectionChanged();
    void requestServerList();
    bool offersRoute(const QString &id) const;

    // Game catalogue.
    void loadGames();

    // Connection state and tunnel engine session. setState() is the one writer of `state`.
    void setState(State next);
    bool takePendingReconnect();
    void connectionAnswered(bool renew, const QByteArray &profile, const QString &error);
    void wireEngine();
    void shutDownEngine();
    void readWorker();
    void readStatusLine(const EngineStatus &status);
    void stopWorker();
    void startEngine(const QByteArray &profile);
    void failConnection();
    void renewGrant();
    void sendRenewal();
    void retryRenewal();
    void stopRenewals();
    void engineDeadlinePassed();
    void engineExited();
    void engineFailed(QProcess::ProcessError error);

    // Session history.
    void finishSession();
    QDateTime now() const;

    // Region test.
    bool awaitsProbeProfile(quint64 requestId) const;
    void probeAnswered(const QByteArray &profile, const QString &error);
    void nextProbe();
    void probeProfile(const QByteArray &profile, const QString &error);
    void finishProbe(const QVariantMap &result);
    void recommendRoute();

    QSettings settings;
    QVariantList games;
    QVariantList routes;
    QVariantList servers;
    QVariantList sessions;
    QVariantList tests;
    QVariantList samples;
    QStringList selected;
    QStringList favorites;
    QStringList activeGames;
    QString selectedServer;
    QString activeServer;
    QString message;
    QDateTime sessionStart;
    State state = Disconnected;
    QProcess worker;
    StatusLines statusLines;
    QTimer deadlineTimer;
    QString accountKey;
    QString catalogError;
    quint64 serverRequestId = 0;
    quint64 connectionId = 0;
    bool fetching = false;
    QTimer renewTimer;
    QStringList connectionGames;
    QStringList paths;
    qint32 rtt = -1;
    double lossPercent = -1.0;
    bool signedIn = false;
    bool reconnectPending = false;
    QStringList probeQueue;
    QString probeRoute;
    QString recommendedRoute;
    QVariantMap regionPings;
    quint64 probeRequestId = quint64(1) << 63;
    QProcess *probeProcess = nullptr;

    // Renewals that got no answer: tried again while the grant they were to extend lasts.
    QTimer renewRetryTimer;
    QDeadlineTimer grantLasts;
    int renewRetryPause = 0;
    bool renewalRetrying = false;
    QString renewalError;
    // The engine's own error text as last told through notice(); its exit does not repeat it.
    QString engineErrorTold;

    QString programFolder;
    Timeouts timeouts;
    std::function<QDateTime()> clock;
};
