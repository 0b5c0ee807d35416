#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>

// The web site's side of the browser sign-in: one-time codes that the authorize page sends
// to the client's loopback callback and the "browser" exchange redeems, and the launch ids of
// links that open the client from the site. Everything expires after five minutes.
class BrowserCodes
{
public:
    struct Launch
    {
        QString username;
        QByteArray challenge; // empty until the client has registered through "link"
        int port = 0;
        QDateTime expires;
    };

    // A code of 64 lowercase hexadecimal digits for this account, challenge and port.
    QByteArray issueCode(const QString &username, const QByteArray &challenge, int port);
    // The account of a code, once: the code must be live, for this port, and the SHA-256 of
    // the verifier must be its challenge. Empty otherwise; the code is spent in every case.
    QString redeem(const QByteArray &code, const QByteArray &verifier, int port);

    // A launch id (64 lowercase hexadecimal digits) for an account signed in on the site.
    QByteArray createLaunch(const QString &username);
    enum class Registration { Registered, Unknown, Taken };
    // The client registers its challenge and port for a live launch, once: the launch id
    // travels in a command line that other local users can read, and nobody can tell whether
    // the first registration or the second is the user's, so a second one is refused and
    // ends the launch for both.
    Registration registerLaunch(const QByteArray &launch, const QByteArray &challenge, int port);
    // The live launch, or none.
    const Launch *launch(const QByteArray &id);
    void forgetLaunch(const QByteArray &id) { launches.remove(id); }

    static bool isChallenge(const QByteArray &text);

private:
    struct Code
    {
        QString username;
        QByteArray challenge;
        int port = 0;
        QDateTime expires;
    };

    static QByteArray randomHex();
    static QDateTime fiveMinutesOn();
    void expire();

    QHash<QByteArray, Code> codes;
    QHash<QByteArray, Launch> launches;
};
