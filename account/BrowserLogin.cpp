/*
 * Runs one browser sign-in attempt at a time. beginBrowserLogin() opens the listener and makes a
 * verifier and its challenge, then either opens the site's page or registers the challenge for a
 * launch id. The browser's return goes through acceptBrowserCallback() to answerBrowserCallback(),
 * which checks it and passes the code and verifier to sendLogin(). The challenge also serves as
 * the attempt's identity: the callback must bring it back as its state, and a link reply for
 * another challenge is ignored. stopBrowserLogin() ends an attempt on each path.
 */
#include "account/AccountSession.h"
#include "account/CallbackRequest.h"

#include "loopback/Peers.h"

#include <QCryptographicHash>
#include <QDesktopServices>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QTcpSocket>

#include <array>

// Browser sign-in through the loopback callback: a one-shot HTTP listener on 127.0.0.1 waits
// for the browser to come back with a one-time code, which is exchanged together with the
// verifier behind the challenge for a session token.

namespace {

const QString setupFailed =
    QStringLiteral("راه‌اندازی ورود مرورگر انجام نشد.");
const QString linkUnavailable =
    QStringLiteral("پیوند سایت در دسترس نیست. از سایت دوباره برنامه را باز کنید.");
const QString browserNotOpened = QStringLiteral("مرورگر باز نشد. دوباره تلاش کنید.");
const QString browserExpired = QStringLiteral("زمان ورود از سایت پایان یافت. دوباره تلاش کنید.");
// Says only that the request arrived, because the page is sent before the code is exchanged and
// that exchange can still fail.
const QString acceptedPage = QStringLiteral(
    "<!doctype html><html lang=fa dir=rtl><meta charset=utf-8><title>توورین</title><h1>درخواست "
    "ورود به توورین رسید</h1><p>برای ادامه به پنجرهٔ برنامه برگردید.</p></html>");
const QByteArray rejectedPage = QByteArrayLiteral("Invalid login request");

constexpr qint64 headLimit = 16384;
// A browser opens a few connections at once; more are not held.
constexpr int browserPeerLimit = 16;
const QByteArray headEnd = QByteArrayLiteral("\r\n\r\n");
const QString callbackPath = QStringLiteral("/tovrin/return");

// 64 lowercase hexadecimal digits from 32 bytes of the system's secure random source.
QByteArray newVerifier()
{
    std::array<quint32, 8> words;
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray verifier =
        QByteArray(reinterpret_cast<const char *>(words.data()), sizeof words).toHex();
    words.fill(0);
    return verifier;
}

// The hash covers the 64 hexadecimal characters, not the 32 bytes behind them, so whoever checks a
// verifier must hash the same text.
QByteArray challengeOf(const QByteArray &verifier)
{
    return QCryptographicHash::hash(verifier, QCryptographicHash::Sha256).toHex();
}

QByteArray answer(bool accepted)
{
    // The page is encoded first because Content-Length counts bytes, and Persian letters take more
    // than one byte each in UTF-8.
    const QByteArray body = accepted ? acceptedPage.toUtf8() : rejectedPage;
    return (accepted ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 400 Bad Request\r\n") +
           QByteArrayLiteral("Content-Type: text/html; charset=utf-8\r\n"
                             "Cache-Control: no-store\r\n"
                             "Referrer-Policy: no-referrer\r\n"
                             "Content-Security-Policy: default-src 'none'\r\n"
                             "Connection: close\r\n"
                             "Content-Length: ") +
           QByteArray::number(body.size()) + headEnd + body;
}

// The authorize page with the listener's port and the challenge, wrapped in the sign-up page
// when the user is to register first.
QUrl authorizePage(quint16 port, const QByteArray &challenge, bool signup)
{
    // Both pages are relative URLs; openBrowserPage() resolves them against m_origin.
    QUrl authorize(QStringLiteral("/connect/authorize/"));
    authorize.setQuery(
        QStringLiteral("port=%1&challenge=%2").arg(port).arg(QString::fromLatin1(challenge)));
    if (!signup)
        return authorize;
    QUrl registration(QStringLiteral("/signup/"));
    // The inner address is percent-encoded whole so that its own "?" and "&" stay inside next.
    // With port 5000, "?port=5000&challenge=ab" becomes "%3Fport%3D5000%26challenge%3Dab"; left
    // bare, challenge would be read as a parameter of the sign-up page.
    registration.setQuery(QByteArrayLiteral("next=") +
                              QUrl::toPercentEncoding(authorize.toString(QUrl::FullyEncoded)),
                          QUrl::StrictMode);
    return registration;
}

} // namespace

// The empty launch id marks the user's own action, which is allowed while signed in; the old
// session is replaced only once the new sign-in succeeds.
void AccountSession::openWebsite()
{
    beginBrowserLogin(QString(), false);
}

void AccountSession::openRegistration()
{
    beginBrowserLogin(QString(), true);
}

void AccountSession::beginBrowserLogin(const QString &launchId, bool signup)
{
    // A launch id comes from whatever page opened a link: it never replaces a signed-in
    // session, which the user would then lose (with its running tunnel) without a word.
    if (m_busy || (!launchId.isEmpty() && authenticated()))
        return;
    // Opening the same link twice keeps the attempt that is already waiting; a restart would
    // change the port and challenge just registered.
    if (!launchId.isEmpty() && launchId == m_launchId && m_browserServer.isListening())
        return;
    stopBrowserLogin();
    // Port 0 lets the system pick a free port, and the address limits the listener to this
    // machine. The origin is tested first, so no listener opens without a service to use.
    if (m_origin.isEmpty() || !m_browserServer.listen(QHostAddress::LocalHost, 0)) {
        m_message = setupFailed;
        emit changed();
        return;
    }
    // The verifier stays in memory until the exchange; the browser and the link request get only
    // the challenge.
    m_verifier = newVerifier();
    m_challenge = challengeOf(m_verifier);
    m_launchId = launchId;
    // The timer and the attempt's fields are set before the page opens, since a failure there
    // calls failBrowserLogin() at once, which has to undo them.
    m_browserTimer.start(m_timeouts.browserMs);
    m_message.clear();
    emit changed();
    if (launchId.isEmpty())
        openBrowserPage(signup);
    else
        announceBrowserLink();
}

// Registers the listener and the challenge for the launch id; the site then sends the
// browser on to the listener.
void AccountSession::announceBrowserLink()
{
    const QJsonObject body{
        {QStringLiteral("launch"), m_launchId},
        {QStringLiteral("challenge"), QString::fromLatin1(m_challenge)},
        {QStringLiteral("port"), m_browserServer.serverPort()},
    };
    QNetworkReply *reply = m_network.post(request(QStringLiteral("link")),
                                          QJsonDocument(body).toJson(QJsonDocument::Compact));
    connect(reply, &QNetworkReply::finished, this, [this, reply, challenge = m_challenge] {
        reply->deleteLater();
        // m_challenge is empty after a stop and different in a new attempt, so a late reply cannot
        // fail an attempt it does not belong to. That includes a callback that overtook this
        // reply.
        if (challenge != m_challenge)
            return;
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
            failBrowserLogin(linkUnavailable);
    });
}

void AccountSession::openBrowserPage(bool signup)
{
    const QUrl page = authorizePage(m_browserServer.serverPort(), m_challenge, signup);
    if (!QDesktopServices::openUrl(m_origin.resolved(page)))
        failBrowserLogin(browserNotOpened);
}

void AccountSession::failBrowserLogin(const QString &message)
{
    // Stopping comes first, so waitingForBrowser is already false when changed() is emitted.
    stopBrowserLogin();
    m_message = message;
    emit changed();
}

// Can be called with no attempt running. It emits nothing, so each caller must emit changed()
// afterwards, directly or through sendLogin().
void AccountSession::stopBrowserLogin()
{
    m_browserServer.close();
    m_browserTimer.stop();
    m_verifier.clear();
    m_challenge.clear();
    m_launchId.clear();
}

void AccountSession::expireBrowserLogin()
{
    failBrowserLogin(browserExpired);
}

void AccountSession::acceptBrowserCallback()
{
    loopback::acceptPeers(m_browserServer,
                          {headLimit + 1, m_timeouts.browserSocketMs, browserPeerLimit}, this,
                          [this](QTcpSocket &socket) { answerBrowserCallback(socket); });
}

void AccountSession::resumeBrowserAccepting()
{
    // The attempt may have ended during the pause after the failed accept.
    if (m_browserServer.isListening())
        m_browserServer.resumeAccepting();
}

// Judges one connection's request. A bad one gets a 400 and leaves the listener waiting, so a
// stray request does not end the sign-in.
void AccountSession::answerBrowserCallback(QTcpSocket &socket)
{
    if (socket.state() != QAbstractSocket::ConnectedState)
        return;
    // Peeking leaves the bytes in place, so a head that arrives in pieces is seen whole on a later
    // call. The extra byte tells a head of exactly 16384 bytes from a longer one.
    const QByteArray head = socket.peek(headLimit + 1);
    if (head.size() > headLimit) {
        socket.abort();
        return;
    }
    if (!head.contains(headEnd))
        return;
    // Taken out once the head is complete, so that another call does not find and answer it again.
    socket.readAll();

    const CallbackRequest request = CallbackRequest::parse(head, socket.localPort());
    const QByteArray &code = request.code;
    const QByteArray &state = request.state;
    // A connection accepted earlier can deliver its request after the attempt ended or a new one
    // began, hence the listening and port checks. The state must not be empty because m_challenge
    // is empty after a stop and the two would match. The Host check turns away requests made under
    // another name that resolves to this machine.
    const bool valid = m_browserServer.isListening() && request.hostMatches &&
                       m_browserServer.serverPort() == socket.localPort() &&
                       request.method == "GET" && request.target.isValid() &&
                       request.target.isRelative() &&
                       request.target.path(QUrl::FullyDecoded) == callbackPath &&
                       !state.isEmpty() && state == m_challenge && loopback::isToken(code);
    socket.write(answer(valid));
    socket.disconnectFromHost();
    if (!valid)
        return;

    // Built before stopBrowserLogin(), which clears the verifier.
    const QJsonObject body{
        {QStringLiteral("verifier"), QString::fromLatin1(m_verifier)},
        {QStringLiteral("code"), QString::fromLatin1(code)},
        {QStringLiteral("port"), socket.localPort()},
    };
    // Closing the listener before the exchange makes the callback one-shot: a repeat of the same
    // request finds no attempt.
    stopBrowserLogin();
    sendLogin(QStringLiteral("browser"), body);
}
