/*
 * Checks passwords, hands out session tokens and works out an account's current figures.
 * issueToken() files a session under its token, and userOf() resolves it until it expires or
 * revoke() removes it. The configured accounts are not altered: accountReply() combines them with
 * the usage gathered by addUsage() and the time since this store was built.
 */
#include "AccountStore.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <array>

namespace {

// Compares without stopping at the first difference, so the time taken tells nothing.
bool sameSecret(const QByteArray &a, const QByteArray &b)
{
    // Digests have equal length whatever the inputs, and how far two of them agree does not follow
    // how far the passwords do.
    return QCryptographicHash::hash(a, QCryptographicHash::Sha256) ==
           QCryptographicHash::hash(b, QCryptographicHash::Sha256);
}

} // namespace

AccountStore::AccountStore(const QList<StackConfig::Account> &accounts, int tokenLifetimeSeconds)
    : accounts(accounts), tokenLifetimeSeconds(tokenLifetimeSeconds)
{}

const StackConfig::Account *AccountStore::find(const QString &username) const
{
    // Iterates by reference because the address is returned: it points into the store's own list
    // and is valid as long as that list is unchanged.
    for (const StackConfig::Account &account : accounts)
        if (account.username == username)
            return &account;
    return nullptr;
}

const StackConfig::Account *AccountStore::check(const QString &username,
                                                const QString &password) const
{
    const StackConfig::Account *account = find(username);
    if (account && sameSecret(account->password.toUtf8(), password.toUtf8()))
        return account;
    return nullptr;
}

QByteArray AccountStore::issueToken(const QString &username)
{
    std::array<quint32, 8> words;
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    // 32 bytes encode to 44 characters, the last a padding sign; dropping it leaves 43.
    const QByteArray token =
        QByteArray(reinterpret_cast<const char *>(words.data()), sizeof words)
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    // The expiry is fixed here; using the token does not extend it.
    sessions.insert(token,
                    {username, QDateTime::currentDateTimeUtc().addSecs(tokenLifetimeSeconds)});
    return token;
}

QString AccountStore::userOf(const QByteArray &token)
{
    const auto session = sessions.constFind(token);
    if (session == sessions.constEnd())
        return {};
    // An expired session is removed when it is looked up, which is why this method is not const.
    if (session->expires <= QDateTime::currentDateTimeUtc()) {
        sessions.erase(session);
        return {};
    }
    return session->username;
}

void AccountStore::revoke(const QByteArray &token)
{
    sessions.remove(token);
}

QJsonObject AccountStore::accountReply(const QString &username) const
{
    const StackConfig::Account *account = find(username);
    if (!account)
        return {};
    QJsonValue subscription = account->subscription;
    // A subscription that is not an object, such as null, is passed on as it is.
    if (subscription.isObject()) {
        QJsonObject object = subscription.toObject();
        const qint64 used = qint64(object.value(QStringLiteral("used_bytes")).toDouble());
        // With 1000 bytes configured and 500 added since, this gives 1500; a user without usage
        // adds 0.
        object.insert(QStringLiteral("used_bytes"), double(used + usage.value(username)));
        // The remaining time runs down while the stack runs.
        if (object.contains(QStringLiteral("remaining_seconds"))) {
            // With 3600 seconds configured, 600 seconds after the start leave 3000; after 4000
            // seconds the result is -400, which is raised to 0 below.
            const qint64 remaining =
                qint64(object.value(QStringLiteral("remaining_seconds")).toDouble()) -
                started.secsTo(QDateTime::currentDateTimeUtc());
            object.insert(QStringLiteral("remaining_seconds"), double(qMax<qint64>(remaining, 0)));
        }
        subscription = object;
    }
    return {{QStringLiteral("username"), account->username},
            {QStringLiteral("display_name"), account->displayName},
            {QStringLiteral("subscription"), subscription}};
}

void AccountStore::addUsage(const QString &username, qint64 bytes)
{
    usage[username] += bytes;
}

QByteArray AccountStore::bearerToken(const QByteArray &authorization)
{
    static const QByteArray prefix = QByteArrayLiteral("Bearer ");
    // The match is exact, including case and the space. Anything else gives an empty token, which
    // has no session.
    return authorization.startsWith(prefix) ? authorization.mid(prefix.size()) : QByteArray();
}
