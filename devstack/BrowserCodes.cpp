/*
 * Keeps short-lived random ids of two kinds: sign-in codes, bound at issue to a user, a challenge
 * and a port, and launches, which start with a user and get the other two from registerLaunch().
 * Each call that looks up or adds an entry runs expire() first, so entries past their time are
 * never found.
 */
#include "BrowserCodes.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <array>

QByteArray BrowserCodes::randomHex()
{
    std::array<quint32, 8> words;
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    return QByteArray(reinterpret_cast<const char *>(words.data()), sizeof words).toHex();
}

QDateTime BrowserCodes::fiveMinutesOn()
{
    return QDateTime::currentDateTimeUtc().addSecs(300);
}

bool BrowserCodes::isChallenge(const QByteArray &text)
{
    // fromHex() skips invalid characters and toHex() writes lower case, so the round trip rejects
    // both stray characters and upper case, which redeem()'s lower-case digest could not match.
    return text.size() == 64 && QByteArray::fromHex(text).toHex() == text;
}

void BrowserCodes::expire()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    codes.removeIf([&](const auto &entry) { return entry.value().expires <= now; });
    launches.removeIf([&](const auto &entry) { return entry.value().expires <= now; });
}

QByteArray BrowserCodes::issueCode(const QString &username, const QByteArray &challenge, int port)
{
    expire();
    const QByteArray code = randomHex();
    codes.insert(code, {username, challenge, port, fiveMinutesOn()});
    return code;
}

QString BrowserCodes::redeem(const QByteArray &code, const QByteArray &verifier, int port)
{
    expire();
    // take() removes the code before anything is checked, so a wrong port or verifier spends it
    // too. An unknown code yields an entry with an empty username.
    const Code entry = codes.take(code);
    const QByteArray digest =
        QCryptographicHash::hash(verifier, QCryptographicHash::Sha256).toHex();
    if (entry.username.isEmpty() || entry.port != port || digest != entry.challenge)
        return {};
    return entry.username;
}

QByteArray BrowserCodes::createLaunch(const QString &username)
{
    expire();
    const QByteArray id = randomHex();
    launches.insert(id, {username, QByteArray(), 0, fiveMinutesOn()});
    return id;
}

BrowserCodes::Registration BrowserCodes::registerLaunch(const QByteArray &id,
                                                        const QByteArray &challenge, int port)
{
    expire();
    const auto found = launches.find(id);
    if (found == launches.end())
        return Registration::Unknown;
    if (!found->challenge.isEmpty()) {
        // A second registration also cancels the first: the launch is gone for both.
        launches.erase(found);
        return Registration::Taken;
    }
    found->challenge = challenge;
    found->port = port;
    return Registration::Registered;
}

const BrowserCodes::Launch *BrowserCodes::launch(const QByteArray &id)
{
    expire();
    const auto found = launches.constFind(id);
    // The pointer leads into the hash, so use it before the next call that may change the
    // launches.
    return found == launches.constEnd() ? nullptr : &*found;
}
