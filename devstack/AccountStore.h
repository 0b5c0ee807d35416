#pragma once

#include "StackConfig.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QString>

// The stack's accounts and their session tokens. Tokens are 43 characters of URL-safe base64
// over 32 bytes from the system's secure random source, live in memory only and expire.
class AccountStore
{
public:
    AccountStore(const QList<StackConfig::Account> &accounts, int tokenLifetimeSeconds);

    // The account with this name and password, or none.
    const StackConfig::Account *check(const QString &username, const QString &password) const;
    const StackConfig::Account *find(const QString &username) const;

    QByteArray issueToken(const QString &username);
    // The account a live token belongs to; empty for an unknown or expired token.
    QString userOf(const QByteArray &token);
    void revoke(const QByteArray &token);

    // The reply of "login", "browser" and "me": the account's names and subscription.
    QJsonObject accountReply(const QString &username) const;
    void addUsage(const QString &username, qint64 bytes);

    // A token from an "Authorization: Bearer <token>" header value; empty otherwise.
    static QByteArray bearerToken(const QByteArray &authorization);

private:
    struct Session
    {
        QString username;
        QDateTime expires;
    };

    QList<StackConfig::Account> accounts;
    int tokenLifetimeSeconds;
    QHash<QByteArray, Session> sessions;
    QHash<QString, qint64> usage;
    QDateTime started = QDateTime::currentDateTimeUtc();
};
