#pragma once

#include <QObject>
#include <QStringList>
#include <QVariantMap>

// The object the user interface drives: a connection state, one model map that carries
// everything shown, and a few commands. ClientProvider implements it for the service.
class Provider : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantMap model READ model NOTIFY changed)

public:
    // The numeric values are part of the user-interface contract.
    enum State {
        Disconnected = 0,
        Connecting = 1,
        Connected = 2,
        Disconnecting = 3,
        Error = 4,
    };
    Q_ENUM(State)

    using QObject::QObject;

    Q_INVOKABLE void connectSession();

    virtual QVariantMap model() const = 0;
    Q_INVOKABLE virtual void cancelConnection() = 0;
    Q_INVOKABLE virtual void disconnectSession() = 0;
    Q_INVOKABLE virtual void checkRoute() = 0;

signals:
    void changed();
    void notice(const QString &message);

protected:
    virtual void beginConnection(const QStringList &games, const QString &server) = 0;
};
