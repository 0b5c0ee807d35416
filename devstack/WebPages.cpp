/*
 * Serves the pages through which a browser signs a user in to the client, in two flows that end in
 * a redirect to the loopback address with a code. In the first, the client's port and challenge
 * arrive in the authorize URL, travel through hidden form fields and come back with the
 * credentials. In the second, a signed-in user gets a launch id, and the continue page reloads
 * until that launch has a challenge. Nothing is kept here between requests: the state lives in the
 * form or in BrowserCodes.
 */
#include "WebPages.h"

#include "AccountStore.h"
#include "BrowserCodes.h"

#include <QHttpServer>
#include <QUrl>
#include <QUrlQuery>

namespace {

QString escaped(const QString &text)
{
    // Converts double quotes too, so the result fits in text and in the double-quoted attributes
    // used here, though not in single-quoted ones.
    return text.toHtmlEscaped();
}

// A form body ("application/x-www-form-urlencoded"): "+" stands for a blank.
QUrlQuery formOf(const QHttpServerRequest &request)
{
    QByteArray body = request.body();
    // Has to come before percent-decoding: a typed plus arrives as %2B and must stay one.
    // "a+b%2Bc" becomes "a%20b%2Bc" and is later read as "a b+c".
    body.replace('+', "%20");
    return QUrlQuery(QString::fromLatin1(body));
}

QString formValue(const QUrlQuery &form, const QString &key)
{
    // Full decoding matters for passwords: the default form leaves an encoded percent sign as %25,
    // so "50%" would not match. A missing key gives an empty string.
    return form.queryItemValue(key, QUrl::FullyDecoded);
}

int portValue(const QString &text)
{
    bool ok = false;
    const int port = text.toInt(&ok);
    // Comparing with the number written back refuses other spellings that toInt() accepts: "080"
    // and "+80" both read as 80 but differ from "80". The result 0 stands for every refused text,
    // so callers need one test.
    return ok && port >= 1 && port <= 65535 && text == QString::number(port) ? port : 0;
}

const QString style = QStringLiteral(
    "body{font-family:sans-serif;background:#10131a;color:#e8eaf0;max-width:34em;margin:3em "
    "auto;padding:0 1em}a{color:#7fb2ff}input,button{font:inherit;padding:.4em;margin:.3em "
    "0;width:100%;box-sizing:border-box}.error{color:#ff8080}.hint{color:#9aa3b5}");

} // namespace

WebPages::WebPages(AccountStore &accounts, BrowserCodes &codes) : accounts(accounts), codes(codes)
{}

// The handlers capture this object, which itself refers to the account and code stores, so all
// three must outlive the server's use of these routes.
void WebPages::install(QHttpServer &server)
{
    using Method = QHttpServerRequest::Method;
    server.route("/plans/", Method::Get, [this] { return plans(); });
    server.route("/signup/", Method::Get,
                 [this](const QHttpServerRequest &request) { return signup(request); });
    server.route("/connect/authorize/", Method::Get,
                 [this](const QHttpServerRequest &request) { return authorizeForm(request); });
    server.route("/connect/authorize/", Method::Post,
                 [this](const QHttpServerRequest &request) { return authorize(request); });
    server.route("/connect/link/", Method::Get, [this] { return linkForm(); });
    server.route("/connect/link/", Method::Post,
                 [this](const QHttpServerRequest &request) { return createLink(request); });
    server.route("/connect/link/continue/", Method::Get,
                 [this](const QHttpServerRequest &request) { return continueLink(request); });
}

WebPages::Response WebPages::page(const QString &title, const QString &body,
                                  Response::StatusCode status, bool refresh)
{
    // The body goes in as ready markup, so callers escape what they put into it; the title is
    // escaped here. Filling all four marks in one arg() call matters: inserted text is not
    // searched again, so a "%2" in the body stays as it is.
    const QString html =
        QStringLiteral("<!doctype html><html lang=\"fa\" dir=\"rtl\"><head><meta "
                       "charset=\"utf-8\">%1<title>%2</title><style>%3</style></head><body>"
                       "<h1>%2</h1>%4</body></html>")
            .arg(refresh ? QStringLiteral("<meta http-equiv=\"refresh\" content=\"1\">")
                         : QString(),
                 escaped(title), style, body);
    Response response(QByteArrayLiteral("text/html; charset=utf-8"), html.toUtf8(), status);
    response.addHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-store"));
    // The authorize and continue URLs carry a challenge or launch id in their query; without a
    // referrer it is not passed on to the next page.
    response.addHeader(QByteArrayLiteral("Referrer-Policy"), QByteArrayLiteral("no-referrer"));
    // Inline style only; forms post here and may be sent on to the loopback callback.
    response.addHeader(QByteArrayLiteral("Content-Security-Policy"),
                       QByteArrayLiteral("default-src 'none'; style-src 'unsafe-inline'; "
                                         "form-action 'self' http://127.0.0.1:*"));
    return response;
}

WebPages::Response WebPages::plans()
{
    return page(QStringLiteral("طرح‌های توورین"),
                QStringLiteral("<ul><li>آزمایشی: ۳ روز، ۲ گیگابایت</li>"
                               "<li>ماهانه: ۳۰ روز، ۵۰ گیگابایت</li>"
                               "<li>فصلی: ۹۰ روز، بدون محدودیت حجم</li></ul>"
                               "<p class=\"hint\">این سرویس توسعه است؛ خرید در آن انجام "
                               "نمی‌شود.</p>"));
}

WebPages::Response WebPages::signup(const QHttpServerRequest &request)
{
    // Only an authorize page of this site is offered as the next step, never another site.
    const QString next = request.query().queryItemValue(QStringLiteral("next"), QUrl::FullyDecoded);
    QString body = QStringLiteral(
        "<p>سرویس توسعه حساب‌های ثابت دارد و ثبت‌نام در آن "
        "انجام "
        "نمی‌شود. با حساب نمایشی وارد شوید.</p>");
    // A missing or different value only leaves the link out.
    if (next.startsWith(QLatin1String("/connect/authorize/?")))
        body += QStringLiteral("<p><a href=\"%1\">ادامهٔ ورود</a></p>").arg(escaped(next));
    return page(QStringLiteral("ثبت‌نام در توورین"), body);
}

// hiddenFields is inserted as markup, so the caller escapes its values; action and error are
// escaped here. An empty error leaves out the message paragraph.
QString WebPages::signInForm(const QString &action, const QString &hiddenFields,
                             const QString &error)
{
    return QStringLiteral("%1<form method=\"post\" action=\"%2\">%3"
                          "<label>نام کاربری<input name=\"username\" autocomplete=\"username\" "
                          "autofocus></label>"
                          "<label>رمز عبور<input name=\"password\" type=\"password\" "
                          "autocomplete=\"current-password\"></label>"
                          "<button type=\"submit\">ورود</button></form>")
        .arg(error.isEmpty() ? QString()
                             : QStringLiteral("<p class=\"error\">%1</p>").arg(escaped(error)),
             escaped(action), hiddenFields);
}

WebPages::Response WebPages::authorizeForm(const QHttpServerRequest &request)
{
    const QUrlQuery query = request.query();
    const int port = portValue(query.queryItemValue(QStringLiteral("port")));
    const QString challenge = query.queryItemValue(QStringLiteral("challenge"));
    if (port == 0 || !BrowserCodes::isChallenge(challenge.toLatin1()))
        return page(QStringLiteral("درخواست نامعتبر"),
                    QStringLiteral("<p>این صفحه را از برنامهٔ توورین باز کنید.</p>"),
                    Response::StatusCode::BadRequest);
    // The form carries both values to the POST. The port is filled in first and is only digits, so
    // the second arg() finds no mark but its own.
    const QString hidden = QStringLiteral("<input type=\"hidden\" name=\"port\" value=\"%1\">"
                                          "<input type=\"hidden\" name=\"challenge\" value=\"%2\">")
                               .arg(port)
                               .arg(escaped(challenge));
    return page(QStringLiteral("ورود به توورین"),
                signInForm(QStringLiteral("/connect/authorize/"), hidden, QString()));
}

WebPages::Response WebPages::redirectToClient(int port, const QByteArray &code,
                                              const QByteArray &state)
{
    QUrl callback;
    callback.setScheme(QStringLiteral("http"));
    callback.setHost(QStringLiteral("127.0.0.1"));
    callback.setPort(port);
    callback.setPath(QStringLiteral("/tovrin/return"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("code"), QString::fromLatin1(code));
    query.addQueryItem(QStringLiteral("state"), QString::fromLatin1(state));
    callback.setQuery(query);
    // 303 makes the browser fetch the callback with GET even after a POST, so the form with the
    // password is not sent on to it.
    Response response(Response::StatusCode::SeeOther);
    response.addHeader(QByteArrayLiteral("Location"), callback.toEncoded());
    response.addHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-store"));
    response.addHeader(QByteArrayLiteral("Referrer-Policy"), QByteArrayLiteral("no-referrer"));
    return response;
}

WebPages::Response WebPages::authorize(const QHttpServerRequest &request)
{
    const QUrlQuery form = formOf(request);
    const int port = portValue(formValue(form, QStringLiteral("port")));
    const QByteArray challenge = formValue(form, QStringLiteral("challenge")).toLatin1();
    // The hidden fields are request input like the rest, so the test made for the form is repeated
    // before the account is looked up or a code issued.
    if (port == 0 || !BrowserCodes::isChallenge(challenge))
        return page(QStringLiteral("درخواست نامعتبر"),
                    QStringLiteral("<p>این صفحه را از برنامهٔ توورین باز کنید.</p>"),
                    Response::StatusCode::BadRequest);
    const StackConfig::Account *account = accounts.check(
        formValue(form, QStringLiteral("username")), formValue(form, QStringLiteral("password")));
    // Port and challenge go into the new form, so the user can try again without going back to the
    // client. The message does not tell which entry was wrong.
    if (!account) {
        const QString hidden =
            QStringLiteral("<input type=\"hidden\" name=\"port\" value=\"%1\">"
                           "<input type=\"hidden\" name=\"challenge\" value=\"%2\">")
                .arg(port)
                .arg(escaped(QString::fromLatin1(challenge)));
        return page(QStringLiteral("ورود به توورین"),
                    signInForm(QStringLiteral("/connect/authorize/"), hidden,
                               QStringLiteral("نام کاربری یا رمز عبور اشتباه است.")),
                    Response::StatusCode::Unauthorized);
    }
    // The code is issued for this challenge and port, and the challenge returns as "state", by
    // which a client can match the answer to its request.
    return redirectToClient(port, codes.issueCode(account->username, challenge, port), challenge);
}

// No hidden fields here: port and challenge are not known yet and are taken from the launch in
// continueLink().
WebPages::Response WebPages::linkForm()
{
    return page(QStringLiteral("باز کردن برنامه از سایت"),
                QStringLiteral("<p class=\"hint\">وارد شوید تا پیوند باز کردن برنامه ساخته "
                               "شود.</p>") +
                    signInForm(QStringLiteral("/connect/link/"), QString(), QString()));
}

WebPages::Response WebPages::createLink(const QHttpServerRequest &request)
{
    const QUrlQuery form = formOf(request);
    const StackConfig::Account *account = accounts.check(
        formValue(form, QStringLiteral("username")), formValue(form, QStringLiteral("password")));
    if (!account)
        return page(QStringLiteral("باز کردن برنامه از سایت"),
                    signInForm(QStringLiteral("/connect/link/"), QString(),
                               QStringLiteral("نام کاربری یا رمز عبور اشتباه است.")),
                    Response::StatusCode::Unauthorized);
    const QString id = QString::fromLatin1(codes.createLaunch(account->username));
    return page(QStringLiteral("باز کردن برنامه از سایت"),
                QStringLiteral("<p><a href=\"tovrin://open/%1\">باز کردن توورین</a></p>"
                               "<p class=\"hint\">پس از باز شدن برنامه، <a "
                               "href=\"/connect/link/continue/?launch=%1\">ادامه</a> را بزنید."
                               "</p>")
                    .arg(escaped(id)));
}

WebPages::Response WebPages::continueLink(const QHttpServerRequest &request)
{
    const QByteArray id = request.query().queryItemValue(QStringLiteral("launch")).toLatin1();
    const BrowserCodes::Launch *found = codes.launch(id);
    if (!found)
        return page(QStringLiteral("پیوند نامعتبر"),
                    QStringLiteral("<p>این پیوند معتبر نیست یا مهلتش گذشته است.</p>"),
                    Response::StatusCode::NotFound);
    // A copy, because its fields are still needed after forgetLaunch(), when the pointer may no
    // longer be valid.
    const BrowserCodes::Launch launch = *found;
    // Without a challenge there is nothing to issue a code for yet. The page reloads the same URL
    // after a second and so comes back through this method.
    if (launch.challenge.isEmpty())
        return page(QStringLiteral("در انتظار برنامه"),
                    QStringLiteral("<p>منتظر باز شدن برنامهٔ توورین…</p>"), Response::StatusCode::Ok,
                    true);
    // Given up before the code is issued, so that one launch leads to one code.
    codes.forgetLaunch(id);
    const QByteArray code = codes.issueCode(launch.username, launch.challenge, launch.port);
    return redirectToClient(launch.port, code, launch.challenge);
}
