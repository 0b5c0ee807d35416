#pragma once

#include <QObject>
#include <QVariantList>

// The one object that talks to the account web API. Start-up needs its signals, the
// username property and the three request entry points; the rest arrives with the account
// client itself.
class AccountSession : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString username READ username NOTIFY changed)

public:
    explicit AccountSession(QObject *parent = nullptr);

    QString username() const { return m_username; }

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

private:
    QString m_username;
};
