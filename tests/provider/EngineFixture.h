#pragma once

#include "provider/ClientProvider.h"
#include "support/StandinEngine.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

// A provider driven through its public slots the way the account client drives it: signed in,
// offered one route ("n1") and with CS2 bound to a launch file, ready to connect through the
// stand-in tunnel engine. Timers are shortened so no test waits for a real deadline.
class EngineFixture
{
public:
    // Makes the current folder a fresh folder that holds "games/cs2.exe" and binds that file
    // to CS2 in the settings.
    EngineFixture();
    ~EngineFixture();

    // Builds the provider with short timers and the signal spies, and nothing more.
    void build();
    // build(), then signs in as `user` and answers the server list with `servers` (one node
    // "n1" when not given).
    void start();
    void start(const QVariantList &servers, const QString &user = QStringLiteral("player"));
    static QVariantMap offeredNode(const QString &id = QStringLiteral("n1"));

    // Makes a launch file under the current folder, "games/<name>", and returns its absolute
    // path.
    static QString makeLaunchFile(const QString &name);
    QString canonicalLaunchFile(const QString &name) const;

    static ClientProvider::Timeouts shortTimeouts();
    static QByteArray validProfile();

    QVariantMap model() const { return provider->model(); }
    int state() const { return model().value(QStringLiteral("state")).toInt(); }
    QString message() const { return model().value(QStringLiteral("error")).toString(); }
    QVariantList sessions() const { return model().value(QStringLiteral("sessions")).toList(); }

    // The requestProfile signals seen so far, and the id of the last one.
    int profileRequests() const { return int(requests->size()); }
    QList<QVariant> lastRequest() const { return requests->last(); }
    quint64 lastRequestId() const { return lastRequest().at(0).toULongLong(); }
    QStringList notices() const;

    // connectSession(), then grant the profile it asked for. Returns false when no request
    // came.
    bool connectAndGrant();
    // connectAndGrant() with an engine that reports the tunnel up at once; waits for
    // Connected.
    bool connectUp(int rtt = 42, double lossPercent = 1.5);

    StandinEngine engine;
    std::unique_ptr<ClientProvider> provider;
    std::unique_ptr<QSignalSpy> requests;
    std::unique_ptr<QSignalSpy> noticeSpy;
    std::unique_ptr<QSignalSpy> changes;

private:
    QTemporaryDir launchFolder;
    QString previousFolder;
};
