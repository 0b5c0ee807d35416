/*
 * Talks JSON to the account service and turns its replies into signals and property values.
 * request() builds each call, and except for logout the reply's finished signal leads to a
 * matching finish method. A 401 to a refresh, server-list or profile request ends in clear(),
 * which wipes the account. m_generation ties those replies to the session that asked: clear() and
 * a successful sign-in raise it, so a late answer from an earlier session is dropped. Sign-in
 * replies carry no generation; m_busy keeps them to one at a time.
 */
#include "account/AccountSession.h"

#include "text/TextLimit.h"

#include <QDebug>
#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaEnum>
#include <QNetworkProxy>
#include <QNetworkReply>

namespace {

const QString sessionEnded = QStringLiteral("زمان نشست به پایان رسید. دوباره وارد شوید.");
const QString noOrigin = QStringLiteral("آدرس سرویس حساب معتبر نیست.");
const QString missingFields = QStringLiteral("نام کاربری و رمز عبور را وارد کنید.");
const QString loginFailed =
    QStringLiteral("ورود انجام نشد. اتصال به سرویس حساب را بررسی و دوباره تلاش کنید.");
const QString browserRefused = QStringLiteral("مهلت ورود از سایت پایان یافت. دوباره تلاش کنید.");
const QString wrongCredentials =
    QStringLiteral("نام کاربری یا رمز عبور اشتباه است، یا حساب غیرفعال است.");
const QString serviceUnreachable =
    QStringLiteral("سرویس حساب در دسترس نیست. اتصال تونل SSH پنل را بررسی کنید.");
const QString sessionRefused = QStringLiteral("نشست حساب پایان یافته است. دوباره وارد شوید.");
const QString sessionLost = QStringLiteral("نشست حساب پایان یافت.");
const QString serversFailed = QStringLiteral("دریافت فهرست سرورهای بازی از سایت ممکن نشد.");
const QString profileFailed = QStringLiteral("دریافت مجوز اتصال از پنل ممکن نشد.");

// finishLogin() takes a token of exactly this length; with any other length the sign-in fails,
// even on a 200.
constexpr qsizetype tokenLength = 43;
// Counted in UTF-8 bytes and inclusive: a connect reply with 65536 bytes of profile passes, one
// with 65537 is reported as an error.
constexpr qsizetype profileLimit = 65536;
// Display names, plan, server and route names are shown as titles: the service's text is cut
// to this many characters. A message of the service is cut to the length of an engine error.
constexpr qsizetype displayNameLimit = 64;
constexpr qsizetype messageLimit = 300;

bool isLoopbackHost(const QString &host)
{
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") ||
           host == QLatin1String("::1");
}

int httpStatus(const QNetworkReply *reply)
{
    // Without an HTTP answer the attribute is unset and converts to 0, which callers read as "no
    // status arrived".
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// Only a 200 without a transport error counts: a redirect or another 2xx status carries no
// usable answer, even with a body that looks like one.
bool succeeded(const QNetworkReply *reply)
{
    return httpStatus(reply) == 200 && reply->error() == QNetworkReply::NoError;
}

// A connection-level failure (refused, reset, timed out, or cut off by the transfer timeout or
// the deadline, even after the head of a 200 arrived) or a server error: the service did not
// decide. A 4xx status is a refusal however its body ended, and a reply aborted for its size
// did come: it counts as a refusal too.
bool serviceUnavailable(const QNetworkReply *reply)
{
    const int status = httpStatus(reply);
    if ((status >= 400 && status <= 499) || LimitedNetworkAccess::exceededLimit(reply))
        return false;
    const QNetworkReply::NetworkError error = reply->error();
    // abort() reports OperationCanceledError, which lies inside this range. The size case
    // therefore has to be ruled out above, or an oversized reply would look like an outage.
    const bool connectionFailed = error >= QNetworkReply::ConnectionRefusedError &&
                                  error <= QNetworkReply::UnknownNetworkError;
    return status == 0 || (status >= 500 && status <= 599) || connectionFailed;
}

QByteArray readBody(QNetworkReply *reply)
{
    // An aborted reply is already closed and Qt warns when a closed device is read. The empty body
    // then parses to an empty object, so callers need no separate case.
    return reply->isReadable() ? reply->readAll() : QByteArray();
}

// The reply's "display_name", or the user name when it has none.
QString displayNameOf(const QJsonObject &reply, const QString &username)
{
    // The fallback applies when the value is missing or is not a string; an empty string stays
    // empty. The user name is cut as well when it stands in.
    return TextLimit::cut(reply.value(QStringLiteral("display_name")).toString(username),
                          displayNameLimit);
}

// `object` with the string values of `keys` cut to a title's length.
QJsonObject withTitlesCut(QJsonObject object, const QStringList &keys)
{
    for (const QString &key : keys)
        if (object.value(key).isString())
            object.insert(key, TextLimit::cut(object.value(key).toString(), displayNameLimit));
    return object;
}

// The server list with the names the pages show cut: each server's name and region, and the
// name of each of its routes.
QJsonArray serversWithTitlesCut(const QJsonArray &servers)
{
    const QString routesKey = QStringLiteral("routes");
    QJsonArray cut;
    for (const QJsonValue &value : servers) {
        // Entries of an unexpected type pass through unchanged, so the list keeps its length and
        // order.
        if (!value.isObject()) {
            cut.append(value);
            continue;
        }
        QJsonObject server =
            withTitlesCut(value.toObject(), {QStringLiteral("name"), QStringLiteral("region")});
        if (server.value(routesKey).isArray()) {
            QJsonArray routes;
            for (const QJsonValue &route : server.value(routesKey).toArray())
                routes.append(route.isObject() ? QJsonValue(withTitlesCut(route.toObject(),
                                                                          {QStringLiteral("name")}))
                                               : route);
            // JSON values are copies, so the shortened routes have to be put back into the server
            // object.
            server.insert(routesKey, routes);
        }
        cut.append(server);
    }
    return cut;
}

// The configured origin: the environment variable when it is set and not empty, else the
// default that the build was configured with.
QUrl configuredOrigin()
{
    const QString configured = qEnvironmentVariable("TOVRIN_API_ORIGIN");
    return QUrl(configured.isEmpty() ? QStringLiteral(TOVRIN_DEFAULT_API_ORIGIN) : configured);
}

} // namespace

AccountSession::AccountSession(QObject *parent) : QObject(parent)
{
    const QUrl origin = configuredOrigin();
    m_origin = acceptedOrigin(origin);
    if (isLoopbackHost(origin.host()))
        m_network.setProxy(QNetworkProxy::NoProxy);

    m_refreshTimer.setInterval(m_timeouts.refreshMs);
    m_network.setDeadline(m_timeouts.requestMs);
    m_browserTimer.setSingleShot(true);
    m_sessionTimer.setSingleShot(true);
    // Owned by value, and a child too, so that it is found among the session's children (the
    // tests watch its accept errors).
    m_browserServer.setParent(this);
    connect(&m_browserServer, &QTcpServer::newConnection, this,
            &AccountSession::acceptBrowserCallback);
    // The server stops accepting after an accept fails (at the descriptor limit, say).
    connect(&m_browserServer, &QTcpServer::acceptError, this, [this] {
        QTimer::singleShot(acceptRetryMs, this, &AccountSession::resumeBrowserAccepting);
    });
    connect(&m_browserTimer, &QTimer::timeout, this, &AccountSession::expireBrowserLogin);
    connect(&m_refreshTimer, &QTimer::timeout, this, &AccountSession::verify);
    // Expiry is local: clear() drops the token without sending a logout request.
    connect(&m_sessionTimer, &QTimer::timeout, this, [this] { clear(sessionEnded); });
}

void AccountSession::setTimeouts(const Timeouts &timeouts)
{
    m_timeouts = timeouts;
    m_refreshTimer.setInterval(timeouts.refreshMs);
    m_network.setDeadline(timeouts.requestMs);
}

// Returns the URL unchanged, or an empty one when it cannot serve as an origin. Plain http passes
// for localhost but not for a remote name, and https with a path such as /app is refused. An empty
// m_origin is what the sign-in methods and openPlans() test for.
QUrl AccountSession::acceptedOrigin(const QUrl &url)
{
    const QString scheme = url.scheme();
    const bool schemeAllowed = scheme == QLatin1String("https") ||
                               (scheme == QLatin1String("http") && isLoopbackHost(url.host()));
    // request() replaces the path but leaves the rest of the URL alone, so a configured path would
    // be lost and a query would travel along with each call.
    const bool bare = url.userInfo().isEmpty() && !url.hasQuery() && !url.hasFragment() &&
                      (url.path().isEmpty() || url.path() == QLatin1String("/"));
    if (url.isValid() && !url.host().isEmpty() && bare && schemeAllowed)
        return url;
    return {};
}

// The name becomes one path segment with a closing slash: "me" gives /api/desktop/me/. Callers
// check m_origin or m_token first, since an empty origin would leave a URL without a host.
QNetworkRequest AccountSession::request(const QString &name) const
{
    QUrl url = m_origin;
    url.setPath(QStringLiteral("/api/desktop/") + name + QLatin1Char('/'));
    QNetworkRequest request(url);
    // This limit catches a stalled transfer. A reply that trickles in steadily never trips it and
    // is ended by the deadline set on m_network.
    request.setTransferTimeout(m_timeouts.transferMs);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Redirects are not followed, so the token or password in a request is not carried on to
    // another address. A 3xx then reaches succeeded() as a failure.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (!m_token.isEmpty())
        request.setRawHeader(QByteArrayLiteral("Authorization"), "Bearer " + m_token);
    return request;
}

// Takes the same path as the refresh timer, so a call during a running check sends nothing more.
void AccountSession::refreshSubscription()
{
    verify();
}

void AccountSession::openPlans()
{
    if (!m_origin.isEmpty())
        QDesktopServices::openUrl(m_origin.resolved(QUrl(QStringLiteral("/plans/"))));
}

// Ignored while a sign-in is running or an account is signed in. The user name is trimmed, but the
// password is sent exactly as typed because spaces may belong to it.
void AccountSession::signIn(const QString &username, const QString &password)
{
    if (m_busy || !m_token.isEmpty())
        return;
    const QString name = username.trimmed();
    if (name.isEmpty() || password.isEmpty() || m_origin.isEmpty()) {
        // A bad origin is reported first, since filling in the fields would not help.
        m_message = m_origin.isEmpty() ? noOrigin : missingFields;
        emit changed();
        return;
    }
    // A browser callback arriving later would otherwise start a second sign-in beside this one.
    stopBrowserLogin();
    sendLogin(QStringLiteral("login"),
              {{QStringLiteral("username"), name}, {QStringLiteral("password"), password}});
}

// Shared by the password ("login") and browser ("browser") sign-ins. m_busy stays set until
// finishLogin(), and meanwhile signIn() and beginBrowserLogin() return at once.
void AccountSession::sendLogin(const QString &name, const QJsonObject &body)
{
    m_busy = true;
    m_message.clear();
    emit changed();
    QNetworkReply *reply =
        m_network.post(request(name), QJsonDocument(body).toJson(QJsonDocument::Compact));
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, name] { finishLogin(reply, name); });
}

void AccountSession::finishLogin(QNetworkReply *reply, const QString &name)
{
    reply->deleteLater();
    m_busy = false;
    const int status = httpStatus(reply);
    const QJsonObject object = QJsonDocument::fromJson(readBody(reply)).object();
    const QByteArray token = object.value(QStringLiteral("token")).toString().toLatin1();
    const QString username = object.value(QStringLiteral("username")).toString();

    if (succeeded(reply) && token.size() == tokenLength && !username.isEmpty()) {
        // A browser sign-in may finish while another account is signed in. The old session is
        // ended before the new token is stored, because signOut() sends the current m_token and
        // clear() then empties it. Listeners see authenticationChanged(false), then true.
        if (!m_token.isEmpty())
            signOut();
        m_token = token;
        m_username = username;
        m_displayName = displayNameOf(object, username);
        readSubscription(object);
        ++m_generation;
        m_refreshTimer.start();
        // Counted from sign-in: a successful refresh does not restart this timer, so activity does
        // not prolong the session.
        m_sessionTimer.start(m_timeouts.sessionMs);
        // Emitted after the token, names and subscription are in place, so a handler can read them
        // or start a request straight away.
        emit authenticationChanged(true);
    } else if (status == 401) {
        // The same status has two meanings: an unusable one-time code for the browser, wrong
        // credentials for a password.
        m_message = name == QLatin1String("browser") ? browserRefused : wrongCredentials;
    } else if (status == 0 && m_origin.scheme() == QLatin1String("http")) {
        const char *error =
            QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(reply->error());
        qWarning().noquote() << "Account service transport error" << error << reply->errorString();
        m_message = serviceUnreachable;
    } else {
        m_message = loginFailed;
    }
    emit changed();
}

// Asks the service for the account's current state. m_verifying allows one check at a time, so a
// slow reply does not pile up requests behind the timer.
void AccountSession::verify()
{
    if (m_verifying || m_token.isEmpty())
        return;
    m_verifying = true;
    const quint64 generation = m_generation;
    QNetworkReply *reply = m_network.get(request(QStringLiteral("me")));
    connect(reply, &QNetworkReply::finished, this, [this, reply, generation] {
        reply->deleteLater();
        // A stale reply must not touch m_verifying either: clear() has already reset it, and a
        // check of the new session may have set it again.
        if (generation == m_generation)
            finishVerify(reply);
    });
}

void AccountSession::finishVerify(QNetworkReply *reply)
{
    m_verifying = false;
    const int status = httpStatus(reply);
    // A 401 is the one answer that ends the session here. After a 503 or a timeout the last known
    // subscription stays and only m_refreshFailed is set.
    if (status == 401) {
        clear(sessionRefused);
        return;
    }
    const QJsonObject object = QJsonDocument::fromJson(readBody(reply)).object();
    const QString username = object.value(QStringLiteral("username")).toString();
    if (succeeded(reply) && !username.isEmpty()) {
        m_username = username;
        m_displayName = displayNameOf(object, username);
        readSubscription(object);
        emit changed();
    } else if (!m_token.isEmpty()) {
        m_refreshFailed = true;
        emit changed();
    }
}

void AccountSession::readSubscription(const QJsonObject &reply)
{
    const QJsonValue value = reply.value(QStringLiteral("subscription"));
    // An explicit null means the account has no subscription, which is known. A missing key or
    // another type leaves it unknown. The map is empty in both cases, so readers need this flag to
    // tell them apart.
    m_subscriptionKnown = value.isObject() || value.isNull();
    m_subscription = withTitlesCut(value.toObject(), {QStringLiteral("name")}).toVariantMap();
    m_refreshFailed = false;
}

// Ends the session locally, whatever the cause, and leaves message for the user. It touches
// neither m_busy nor a waiting browser sign-in.
void AccountSession::clear(const QString &message)
{
    // Makes the replies still under way stale; their handlers then only delete them.
    ++m_generation;
    m_verifying = false;
    m_refreshTimer.stop();
    m_sessionTimer.stop();
    m_token.clear();
    m_username.clear();
    m_displayName.clear();
    m_subscription.clear();
    m_subscriptionKnown = false;
    m_refreshFailed = false;
    m_message = message;
    // Both signals come after the last field is reset, so handlers see a fully signed-out object.
    emit authenticationChanged(false);
    emit changed();
}

void AccountSession::signOut()
{
    if (m_token.isEmpty())
        return;
    // The logout request needs the token, so it is built before clear(). Its result is ignored:
    // the user is signed out here even if the service cannot be reached.
    QNetworkReply *reply = m_network.post(request(QStringLiteral("logout")), "{}");
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    clear(QString());
}

// Sends no answer signal when signed out, or when the session ends before the reply: the requester
// must not wait for one answer per id.
void AccountSession::fetchGameServers(quint64 requestId)
{
    if (m_token.isEmpty())
        return;
    const quint64 generation = m_generation;
    QNetworkReply *reply = m_network.get(request(QStringLiteral("servers")));
    connect(reply, &QNetworkReply::finished, this, [this, reply, generation, requestId] {
        reply->deleteLater();
        if (generation == m_generation)
            finishGameServers(reply, requestId);
    });
}

void AccountSession::finishGameServers(QNetworkReply *reply, quint64 requestId)
{
    if (httpStatus(reply) == 401) {
        clear(sessionLost);
        return;
    }
    const QJsonValue servers =
        QJsonDocument::fromJson(readBody(reply)).object().value(QStringLiteral("servers"));
    // A 200 with an empty array is a valid answer with no error. Receivers tell failure by the
    // error text, not by an empty list.
    const bool failed = !succeeded(reply) || !servers.isArray();
    emit gameServersReceived(requestId, serversWithTitlesCut(servers.toArray()).toVariantList(),
                             failed ? serversFailed : QString());
}

// Asks for a connection profile, or with renew for an extension of the grant. As with the server
// list, a request without a session gets no answer signal.
void AccountSession::fetchGameProfile(quint64 requestId, const QString &server, bool renew,
                                      const QStringList &games)
{
    if (m_token.isEmpty())
        return;
    QStringList keys;
    // Games with a "local:" key are sent as "custom", and repeats are then dropped: local:a,
    // local:b and chess become custom and chess.
    for (const QString &game : games)
        keys.append(game.startsWith(QLatin1String("local:")) ? QStringLiteral("custom") : game);
    keys.removeDuplicates();

    const QJsonObject body{
        {QStringLiteral("server"), server},
        {QStringLiteral("action"), renew ? QStringLiteral("renew") : QStringLiteral("connect")},
        {QStringLiteral("games"), QJsonArray::fromStringList(keys)},
    };
    const quint64 generation = m_generation;
    QNetworkReply *reply = m_network.post(request(QStringLiteral("game-profile")),
                                          QJsonDocument(body).toJson(QJsonDocument::Compact));
    connect(reply, &QNetworkReply::finished, this, [this, reply, generation, requestId, renew] {
        reply->deleteLater();
        if (generation == m_generation)
            finishGameProfile(reply, requestId, renew);
    });
}

void AccountSession::finishGameProfile(QNetworkReply *reply, quint64 requestId, bool renew)
{
    if (httpStatus(reply) == 401) {
        clear(sessionLost);
        return;
    }
    const QJsonDocument document = QJsonDocument::fromJson(readBody(reply));
    const QJsonObject object = document.object();
    const QByteArray profile = object.value(QStringLiteral("profile")).toString().toUtf8();
    // Needed for a connect only: a renewal may succeed without a profile.
    const bool profileFits = !profile.isEmpty() && profile.size() <= profileLimit;
    // The object check matters for renewals, where the profile is not tested: a 200 with a body
    // that is not a JSON object would otherwise count as an extension.
    if (succeeded(reply) && document.isObject() && (renew || profileFits)) {
        emit gameProfileReceived(requestId, renew, profile, QString());
        return;
    }
    // An empty error means success to the provider, so an empty "message" gets the default.
    const QString message =
        TextLimit::cut(object.value(QStringLiteral("message")).toString(), messageLimit);
    const QString error = message.isEmpty() ? profileFailed : message;
    // Only a renewal separates "no decision" from "refused". A 503 to a renewal gives
    // renewalUnanswered and a 403 gives gameProfileReceived with an error; a failed connect gives
    // the latter in both cases.
    if (renew && serviceUnavailable(reply))
        emit renewalUnanswered(requestId, error);
    else
        emit gameProfileReceived(requestId, renew, QByteArray(), error);
}
