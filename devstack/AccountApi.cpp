/*
 * Serves the desktop client's account requests as JSON over HTTP. install() ties each path to a
 * handler through one wrapper, which looks at the shared outage timer before the handler runs. A
 * handler reads the body or the bearer token, asks the account store, the browser codes or the
 * grant book, and turns the answer into reply() or refused(). Both sign-in handlers end in
 * signedIn(), whose new token the account, server list, grant and sign-out handlers then look up.
 * The configuration and the three stores are held by reference, so they must outlive this object.
 */
#include "AccountApi.h"

#include "AccountStore.h"
#include "BrowserCodes.h"
#include "GrantBook.h"
#include "StackConfig.h"

#include <QHttpServer>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

// An unknown name and a wrong password both get this text, so the reply does not tell which of the
// two was wrong.
const QString wrongCredentials = QStringLiteral("نام کاربری یا رمز عبور اشتباه است.");
const QString signInAgain = QStringLiteral("نشست حساب معتبر نیست. دوباره وارد شوید.");
const QString codeRefused = QStringLiteral("کد ورود معتبر نیست یا مهلتش گذشته است.");
const QString unknownLaunch = QStringLiteral("این پیوند معتبر نیست یا مهلتش گذشته است.");
const QString launchTaken = QStringLiteral(
    "این پیوند پیش‌تر برنامه‌ای را باز کرده است.");
const QString unknownServer = QStringLiteral("این سرور در فهرست حساب شما نیست.");
const QString gameNotCarried = QStringLiteral(
    "این سرور بازی انتخاب‌شده را پشتیبانی نمی‌کند.");
const QString grantExpired = QStringLiteral("مجوز اتصال منقضی شده است. دوباره وصل شوید.");
const QString badRequest = QStringLiteral("درخواست نامعتبر است.");
const QString serviceDown = QStringLiteral("سرویس موقتاً در دسترس نیست.");

// Gives 0 for anything but a whole number from 1 to 65535, so callers can take 0 as "no valid
// port". For example 8080 gives 8080, while 8080.5 is cut to 8080, no longer equals itself and
// gives 0, as does the string "8080".
int portOf(const QJsonValue &value)
{
    const double number = value.toDouble(-1);
    // The range is tested before the cast because converting a double that does not fit an int is
    // undefined behaviour.
    return value.isDouble() && number >= 1 && number <= 65535 && int(number) == number ? int(number)
                                                                                       : 0;
}

} // namespace

AccountApi::AccountApi(const StackConfig &config, AccountStore &accounts, BrowserCodes &codes,
                       GrantBook &grants)
    : config(config), accounts(accounts), codes(codes), grants(grants)
{}

void AccountApi::install(QHttpServer &server)
{
    using Method = QHttpServerRequest::Method;
    // The returned handlers capture this object by pointer, so it must live as long as the server
    // can still call its routes.
    const auto bind = [this](Response (AccountApi::*handler)(const QHttpServerRequest &)) {
        return [this, handler](const QHttpServerRequest &request) {
            // The timer is read on each request, so an outage takes effect without new routes.
            // Stopping here also keeps state untouched: no browser code is used up and no usage is
            // added. A timer that was never set counts as expired.
            if (!outage.hasExpired())
                return refused(serviceDown, Response::StatusCode::ServiceUnavailable);
            return (this->*handler)(request);
        };
    };
    server.route("/api/desktop/login/", Method::Post, bind(&AccountApi::login));
    server.route("/api/desktop/browser/", Method::Post, bind(&AccountApi::browser));
    server.route("/api/desktop/link/", Method::Post, bind(&AccountApi::link));
    server.route("/api/desktop/me/", Method::Get, bind(&AccountApi::me));
    server.route("/api/desktop/servers/", Method::Get, bind(&AccountApi::servers));
    server.route("/api/desktop/game-profile/", Method::Post, bind(&AccountApi::gameProfile));
    server.route("/api/desktop/logout/", Method::Post, bind(&AccountApi::logout));
}

void AccountApi::beginOutage(std::chrono::milliseconds length)
{
    // A second call replaces the deadline instead of adding to it, so a shorter length brings the
    // end of a running outage forward.
    outage.setRemainingTime(length);
}

QJsonObject AccountApi::bodyOf(const QHttpServerRequest &request)
{
    // A body that is not a JSON object gives an empty object. Its fields then read as empty
    // strings or undefined values, so handlers treat a broken body like one with missing fields.
    return QJsonDocument::fromJson(request.body()).object();
}

AccountApi::Response AccountApi::reply(const QJsonObject &object, Response::StatusCode status)
{
    Response response(QByteArrayLiteral("application/json"),
                      QJsonDocument(object).toJson(QJsonDocument::Compact), status);
    // Replies can carry session tokens and account data, which no cache should keep.
    response.addHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-store"));
    return response;
}

AccountApi::Response AccountApi::refused(const QString &message, Response::StatusCode status)
{
    return reply({{QStringLiteral("message"), message}}, status);
}

QJsonObject AccountApi::signedIn(const QString &username)
{
    // The caller must have made sure the account exists: for an unknown name accountReply() is
    // empty and the reply would hold nothing but a token. Each call issues a further token and
    // leaves earlier ones valid.
    QJsonObject object = accounts.accountReply(username);
    object.insert(QStringLiteral("token"), QString::fromLatin1(accounts.issueToken(username)));
    return object;
}

QString AccountApi::signedInUser(const QHttpServerRequest &request)
{
    return accounts.userOf(AccountStore::bearerToken(request.value("Authorization")));
}

AccountApi::Response AccountApi::login(const QHttpServerRequest &request)
{
    const QJsonObject body = bodyOf(request);
    const StackConfig::Account *account =
        accounts.check(body.value(QStringLiteral("username")).toString(),
                       body.value(QStringLiteral("password")).toString());
    if (!account)
        return refused(wrongCredentials);
    return reply(signedIn(account->username));
}

AccountApi::Response AccountApi::browser(const QHttpServerRequest &request)
{
    const QJsonObject body = bodyOf(request);
    const QString username =
        codes.redeem(body.value(QStringLiteral("code")).toString().toLatin1(),
                     body.value(QStringLiteral("verifier")).toString().toLatin1(),
                     portOf(body.value(QStringLiteral("port"))));
    // redeem() vouches for the code, not for the account, so the name is looked up as well before
    // signedIn() relies on it. The code is spent even when this refuses.
    if (username.isEmpty() || !accounts.find(username))
        return refused(codeRefused);
    return reply(signedIn(username));
}

AccountApi::Response AccountApi::link(const QHttpServerRequest &request)
{
    const QJsonObject body = bodyOf(request);
    const QByteArray challenge = body.value(QStringLiteral("challenge")).toString().toLatin1();
    const int port = portOf(body.value(QStringLiteral("port")));
    // Checked before registerLaunch(), which stores what it is given and reads an empty challenge
    // as "not registered yet". A malformed request thus leaves the launch as it was.
    if (!BrowserCodes::isChallenge(challenge) || port == 0)
        return refused(badRequest, Response::StatusCode::BadRequest);
    switch (codes.registerLaunch(body.value(QStringLiteral("launch")).toString().toLatin1(),
                                 challenge, port)) {
    case BrowserCodes::Registration::Registered:
        return reply({});
    // The launch has been dropped by now, so another try with the same id gets the 404 below.
    case BrowserCodes::Registration::Taken:
        return refused(launchTaken, Response::StatusCode::Conflict);
    case BrowserCodes::Registration::Unknown:
        break;
    }
    return refused(unknownLaunch, Response::StatusCode::NotFound);
}

AccountApi::Response AccountApi::me(const QHttpServerRequest &request)
{
    const QString username = signedInUser(request);
    if (username.isEmpty())
        return refused(signInAgain);
    return reply(accounts.accountReply(username));
}

QJsonObject AccountApi::serverObject(int index) const
{
    // at() needs an index within config.nodes; servers() passes just those.
    const StackConfig::Node &node = config.nodes.at(index);
    QJsonObject server{
        {QStringLiteral("id"), node.id},
        {QStringLiteral("name"), node.name},
        {QStringLiteral("region"), node.region},
        {QStringLiteral("excluded_games"), QJsonArray::fromStringList(node.excludedGames)}};
    // The key is left out for a node without routes, which differs from a node that has routes but
    // an empty list.
    if (node.hasRoutes) {
        QJsonArray routes;
        for (const StackConfig::Route &route : node.routes)
            routes.append(QJsonObject{{QStringLiteral("id"), route.id},
                                      {QStringLiteral("name"), route.name}});
        server.insert(QStringLiteral("routes"), routes);
    }
    return server;
}

AccountApi::Response AccountApi::servers(const QHttpServerRequest &request)
{
    if (signedInUser(request).isEmpty())
        return refused(signInAgain);
    QJsonArray list;
    for (int i = 0; i < config.nodes.size(); ++i)
        list.append(serverObject(i));
    return reply({{QStringLiteral("servers"), list}});
}

AccountApi::Response AccountApi::gameProfile(const QHttpServerRequest &request)
{
    // The token itself is kept, not just its user, because grants are made and renewed per token.
    const QByteArray token = AccountStore::bearerToken(request.value("Authorization"));
    const QString username = accounts.userOf(token);
    if (username.isEmpty())
        return refused(signInAgain);

    const QJsonObject body = bodyOf(request);
    const QString server = body.value(QStringLiteral("server")).toString();
    const QString action = body.value(QStringLiteral("action")).toString();
    const QJsonValue games = body.value(QStringLiteral("games"));
    if (server.isEmpty() || !games.isArray() ||
        (action != QLatin1String("connect") && action != QLatin1String("renew")))
        return refused(badRequest, Response::StatusCode::BadRequest);

    // The id may name a node or one of its routes. A route leads to the node that holds it, so
    // that node's excluded games apply to the route too.
    const auto node = std::find_if(config.nodes.cbegin(), config.nodes.cend(), [&](const auto &n) {
        return n.id == server || std::any_of(n.routes.cbegin(), n.routes.cend(),
                                             [&](const auto &r) { return r.id == server; });
    });
    if (node == config.nodes.cend())
        return refused(unknownServer, Response::StatusCode::NotFound);
    // One excluded game refuses the whole request; an empty list passes.
    for (const QJsonValue &game : games.toArray())
        if (node->excludedGames.contains(game.toString()))
            return refused(gameNotCarried, Response::StatusCode::Forbidden);

    if (action == QLatin1String("renew")) {
        if (!grants.renew(token, server))
            return refused(grantExpired, Response::StatusCode::Conflict);
        // Usage is counted only once the renewal has succeeded, and shows up in the "used_bytes"
        // of the next account reply.
        accounts.addUsage(username, config.bytesPerRenewal);
        return reply({});
    }
    const QString profile = grants.grant(token, username, server);
    // An empty profile means that no grant was made, and is answered like an id missing from the
    // list.
    if (profile.isEmpty())
        return refused(unknownServer, Response::StatusCode::NotFound);
    return reply({{QStringLiteral("profile"), profile}});
}

AccountApi::Response AccountApi::logout(const QHttpServerRequest &request)
{
    const QByteArray token = AccountStore::bearerToken(request.value("Authorization"));
    if (accounts.userOf(token).isEmpty())
        return refused(signInAgain);
    // Grants and session are both dropped by token, so other sessions of the same account stay
    // signed in.
    grants.revokeToken(token);
    accounts.revoke(token);
    return reply({});
}
