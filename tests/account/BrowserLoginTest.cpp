// The browser sign-in over real TCP: the loopback listener is driven with raw requests, the
// account service is the fake one, and the pages the client opens are caught through the
// desktop's URL handler hook, so no browser starts.
#include "account/AccountFixture.h"
#include "account/AccountMessages.h"
#include "support/TestEnvironment.h"
#include "support/UrlCatcher.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <vector>

#ifdef Q_OS_LINUX
#include "support/ClosedByPeer.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace AccountFixture;
using Answer = FakeAccountService::Answer;

namespace {

// The tests compare the session's message with these texts character for character, so a wording
// change in the client has to be repeated here.
const QString setupFailed =
    QStringLiteral("راه‌اندازی ورود مرورگر انجام نشد.");
const QString linkUnavailable =
    QStringLiteral("پیوند سایت در دسترس نیست. از سایت دوباره برنامه را باز کنید.");
const QString browserNotOpened = QStringLiteral("مرورگر باز نشد. دوباره تلاش کنید.");
const QString browserExpired = QStringLiteral("زمان ورود از سایت پایان یافت. دوباره تلاش کنید.");
// Converted to UTF-8 here so that the size taken in answer() counts bytes. The Persian letters
// take two bytes each, and a count of characters would give a Content-Length that is too small.
const QByteArray acceptedPage =
    QStringLiteral(
        "<!doctype html><html lang=fa dir=rtl><meta charset=utf-8><title>توورین</title><h1>درخواست "
        "ورود به توورین رسید</h1><p>برای ادامه به پنجرهٔ برنامه برگردید.</p></html>")
        .toUtf8();

// A well-formed code has 64 lower-case hex digits. It contains letters, so code.toUpper() in the
// request table really differs from it.
const QByteArray code = "c0de0123456789abcdef0123456789abcdef0123456789abcdef0123456789ab";
// Also 64 hex digits. It must not begin with 'f', because sameLinkDoesNotRestartButAnotherDoes()
// makes a second link by putting an 'f' in the first place.
const QString launchId =
    QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");

// Builds the complete response the listener is expected to send, status line, headers and body.
// Tests compare it byte for byte with what Peer::exchange() read, so the order of the headers
// counts as well as their values.
QByteArray answer(bool accepted)
{
    const QByteArray body = accepted ? acceptedPage : QByteArray("Invalid login request");
    return QByteArray(accepted ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 400 Bad Request\r\n") +
           "Content-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n"
           "Referrer-Policy: no-referrer\r\nContent-Security-Policy: default-src 'none'\r\n"
           "Connection: close\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// A connection to the listener that is driven without blocking, because the listener answers
// from this thread's event loop.
class Peer
{
public:
    // Returns true once the connection stands. A refused connection leaves the connecting states
    // as well, so the wait ends at once and the state check turns it into false; tests that expect
    // a closed port rely on this and do not sit out the 5 seconds.
    bool connectTo(quint16 port)
    {
        socket.connectToHost(QHostAddress::LocalHost, port);
        return QTest::qWaitFor(
                   [this] {
                       // Both states before a result must be excluded, because a connection
                       // attempt passes through the lookup state before it is connecting.
                       return socket.state() != QAbstractSocket::ConnectingState &&
                              socket.state() != QAbstractSocket::HostLookupState;
                   },
                   5000) &&
               socket.state() == QAbstractSocket::ConnectedState;
    }
    // Sends the bytes and returns everything received until the listener hangs up.
    QByteArray exchange(const QByteArray &bytes)
    {
        // There are three outcomes to tell apart: the bytes of an answer, an empty array when the
        // listener hangs up without one, and the marker text when it does not hang up within 5
        // seconds. The marker equals neither an answer nor an empty array, so a stuck connection
        // fails the comparison.
        socket.write(bytes);
        if (!QTest::qWaitFor([this] { return socket.state() == QAbstractSocket::UnconnectedState; },
                             5000))
            return "<no hang-up>";
        return socket.readAll();
    }
    QTcpSocket socket;
};

// The request a browser sends when the site returns it to the client. The state must be the
// challenge of the running sign-in, and the Host header must name the port of the listener.
QByteArray callback(quint16 port, const QByteArray &state, const QByteArray &withCode = code)
{
    return "GET /tovrin/return?code=" + withCode + "&state=" + state +
           " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\n\r\n";
}

#ifdef Q_OS_LINUX
int openDescriptors()
{
    // QDir::System is needed because the links of sockets and pipes point to no real path and
    // would be left out otherwise. The descriptor opened for the listing itself may be counted
    // too, which does not matter as long as counts are compared only with each other.
    return int(QDir(QStringLiteral("/proc/self/fd"))
                   .entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)
                   .size());
}
#endif

} // namespace

// Each test follows the same path: a sign-in is started on the session, the port and challenge are
// taken from the caught page or from the "link" request, a Peer plays the browser against that
// port, and the fake service shows what the client sent. QtTest runs init() and cleanup() around
// every test and every data row, so no session or listener is carried over.
class BrowserLoginTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void websiteOpensTheAuthorizePage();
    void registrationWrapsTheAuthorizePage();
    void validCallbackExchangesTheVerifier();
    void browserSignInReplacesTheSession();
    void callbackRequests_data();
    void callbackRequests();
    void oversizedHeadIsAbortedWithoutAnswer();
#ifdef Q_OS_LINUX
    void listenerSurvivesAFlood();
    void listenerAcceptsAgainAfterAFailedAccept();
#endif
    void silentConnectionIsAbortedAfterItsLimit();
    void afterTheValidCallbackTheListenerIsClosed();
    void restartMakesTheOldStateUseless();
    void linkRegistersTheListener();
    void refusedLinkEndsTheSignIn_data();
    void refusedLinkEndsTheSignIn();
    void lateLinkReplyOfAnEarlierStartIsIgnored();
    void sameLinkDoesNotRestartButAnotherDoes();
    void passwordSignInClosesTheListener();
    void signInEndsAfterItsTimeLimit();
    void browserThatDoesNotOpenEndsTheSignIn();
    void noOriginMeansNoListener();
    void refusedBrowserExchangeShowsItsMessage();
    void nothingStartsWhileBusy();

private:
    // Starts a sign-in from the client and returns the listener's port and the challenge
    // taken from the opened page.
    bool startFromClient(quint16 &port, QByteArray &challenge);

    // Declared before the session, so the session is destroyed first even without cleanup() and
    // does not outlive the server it talks to.
    std::unique_ptr<FakeAccountService> service;
    std::unique_ptr<AccountSession> session;
    // Lives as long as the test object, while its registration as URL handler lasts from init() to
    // cleanup(). The list of pages therefore has to be emptied for each test.
    UrlCatcher pages;
};

void BrowserLoginTest::initTestCase()
{
    TestEnvironment::isolateSettings();
}

// The service comes first because the session is built with its origin. Tests that need other
// limits replace the session or call setTimeouts() before they start a sign-in.
void BrowserLoginTest::init()
{
    service = std::make_unique<FakeAccountService>();
    AccountSession::Timeouts timeouts;
    // Short enough that silentConnectionIsAbortedAfterItsLimit() can wait for the limit to pass,
    // yet ample for a request sent in one piece.
    timeouts.browserSocketMs = 1500;
    session = makeSession(service->origin(), timeouts);
    pages.opened.clear();
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &pages, "open");
}

// The reverse of init(): the handler is removed, then the session goes while its service still
// exists.
void BrowserLoginTest::cleanup()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    session.reset();
    service.reset();
}

// Does not run the event loop between the start and the check, so the page must be opened within
// openWebsite() itself. Exactly one new page is required and the last one is read, which lets a
// test call this twice to restart the sign-in.
bool BrowserLoginTest::startFromClient(quint16 &port, QByteArray &challenge)
{
    const qsizetype before = pages.opened.size();
    session->openWebsite();
    if (pages.opened.size() != before + 1 || !session->waitingForBrowser())
        return false;
    const QUrlQuery query(pages.opened.last());
    // toUShort() gives 0 for a missing, malformed or too large number, and the return below treats
    // 0 as failure.
    port = query.queryItemValue(QStringLiteral("port")).toUShort();
    challenge = query.queryItemValue(QStringLiteral("challenge")).toLatin1();
    return port != 0 && !challenge.isEmpty();
}

void BrowserLoginTest::websiteOpensTheAuthorizePage()
{
    QSignalSpy changed(session.get(), &AccountSession::changed);
    quint16 port = 0;
    QByteArray challenge;
    QVERIFY(startFromClient(port, challenge));

    const QUrl page = pages.opened.first();
    QCOMPARE(page.adjusted(QUrl::RemoveQuery), QUrl(service->origin() + "/connect/authorize/"));
    const QUrlQuery query(page);
    QCOMPARE(query.queryItems().size(), 2);
    QCOMPARE(query.queryItems().at(0).first, QStringLiteral("port"));
    QCOMPARE(query.queryItems().at(1).first, QStringLiteral("challenge"));
    QCOMPARE(challenge.size(), 64);
    // fromHex() skips characters that are not hex digits and toHex() writes lower case, so the
    // round trip gives the same text only for clean lower-case hex.
    QCOMPARE(QByteArray::fromHex(challenge).toHex(), challenge);
    QCOMPARE(changed.size(), 1);
    QVERIFY(session->message().isEmpty());

    // The port in the page must already accept connections when the page opens. A start from the
    // client also leaves the service's "link" endpoint alone, since the page carries the port and
    // challenge.
    Peer peer;
    QVERIFY(peer.connectTo(port));
    QCOMPARE(service->count("link"), 0);
}

void BrowserLoginTest::registrationWrapsTheAuthorizePage()
{
    session->openRegistration();
    QCOMPARE(pages.opened.size(), 1);
    const QUrl page = pages.opened.first();
    QCOMPARE(page.adjusted(QUrl::RemoveQuery), QUrl(service->origin() + "/signup/"));
    const QUrlQuery query(page);
    // The authorize address is one encoded value. Were its own '&' left bare, the challenge would
    // show up here as a second item of the outer query.
    QCOMPARE(query.queryItems().size(), 1);

    // Full decoding turns the encoded '?', '=' and '&' back into separators, so the inner query
    // can be parsed on its own.
    const QUrl next(query.queryItemValue(QStringLiteral("next"), QUrl::FullyDecoded));
    QCOMPARE(next.path(), QStringLiteral("/connect/authorize/"));
    QVERIFY(next.isRelative());
    // isRelative() only says that there is no scheme. An address such as "//host/path" passes it
    // and still leads to another site, so the host is checked separately.
    QVERIFY(next.host().isEmpty());
    const QUrlQuery inner(next);
    QCOMPARE(inner.queryItems().size(), 2);
    QCOMPARE(inner.queryItems().at(0).first, QStringLiteral("port"));
    QCOMPARE(inner.queryItems().at(1).first, QStringLiteral("challenge"));
    Peer peer;
    QVERIFY(peer.connectTo(inner.queryItemValue(QStringLiteral("port")).toUShort()));
    QVERIFY(session->waitingForBrowser());
}

// Follows one sign-in to its end: the callback is answered, the client sends code, verifier and
// port to the service, and the reply signs the session in.
void BrowserLoginTest::validCallbackExchangesTheVerifier()
{
    service->acceptSignIn(QStringLiteral("browser-user"));
    QSignalSpy signedIn(session.get(), &AccountSession::authenticationChanged);
    quint16 port = 0;
    QByteArray challenge;
    QVERIFY(startFromClient(port, challenge));

    Peer peer;
    QVERIFY(peer.connectTo(port));
    QCOMPARE(peer.exchange(callback(port, challenge)), answer(true));
    QVERIFY(!session->waitingForBrowser());
    QVERIFY(waitForRequests(*service, "browser"));

    const QJsonObject body = service->last("browser").json();
    QCOMPARE(body.size(), 3);
    const QByteArray verifier = body.value("verifier").toString().toLatin1();
    QCOMPARE(verifier.size(), 64);
    QCOMPARE(QByteArray::fromHex(verifier).toHex(), verifier);
    // The hash is taken over the 64 hex characters of the verifier as text, not over the 32 bytes
    // they stand for. Hashing the decoded bytes would give another challenge.
    QCOMPARE(QCryptographicHash::hash(verifier, QCryptographicHash::Sha256).toHex(), challenge);
    QCOMPARE(body.value("code").toString().toLatin1(), code);
    // toInt() would give 0 for a port sent as a string. Checking the type first makes such a
    // failure easy to read.
    QVERIFY(body.value("port").isDouble());
    QCOMPARE(body.value("port").toInt(), port);

    // wait() counts only signals that arrive during the call. Nothing that runs the event loop may
    // be put between the arrival of the request and this line, or the signal could be missed.
    QVERIFY(signedIn.wait(5000));
    QCOMPARE(session->username(), QStringLiteral("browser-user"));
    QCOMPARE(service->count("browser"), 1);
}

// Starts a browser sign-in while another user is signed in, and checks both the order of the
// signals and which token each request carries. The two tokens differ so that a mix-up shows.
void BrowserLoginTest::browserSignInReplacesTheSession()
{
    const QByteArray oldToken = FakeAccountService::validToken('o');
    const QByteArray newToken = FakeAccountService::validToken('n');
    QVERIFY(signIn(*session, *service, QStringLiteral("first"), oldToken));
    service->acceptSignIn(QStringLiteral("second"), newToken);
    quint16 port = 0;
    QByteArray challenge;
    QVERIFY(startFromClient(port, challenge));

    // Serves as the context of the connection below. The connection ends with it, so the lambda is
    // not called with a dead list when cleanup() destroys the session.
    QObject watcher;
    QStringList events;
    connect(session.get(), &AccountSession::authenticationChanged, &watcher, [&](bool signedIn) {
        // The name is read inside the handler, so each entry records what the session showed at
        // the moment of the signal. The signed-out signal must come first, with the name already
        // empty.
        events << QStringLiteral("auth %1 '%2'").arg(signedIn).arg(session->username());
    });
    Peer peer;
    QVERIFY(peer.connectTo(port));
    QCOMPARE(peer.exchange(callback(port, challenge)), answer(true));
    QTRY_COMPARE(events, QStringList({"auth 0 ''", "auth 1 'second'"}));

    // The old session is signed out with its own token; the new one goes on with the new token.
    QVERIFY(waitForRequests(*service, "logout"));
    QCOMPARE(service->last("logout").header("Authorization"), "Bearer " + oldToken);
    session->refreshSubscription();
    QVERIFY(waitForRequests(*service, "me"));
    QCOMPARE(service->last("me").header("Authorization"), "Bearer " + newToken);
}

void BrowserLoginTest::callbackRequests_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<bool>("accepted");
    // PORT, OTHERPORT and STATE are filled in once the listener runs.
    const QByteArray query = "/tovrin/return?code=" + code + "&state=STATE";
    // Rows that extend this prefix add headers and the blank line that ends the head. Without that
    // blank line the listener would wait for more instead of answering.
    const QByteArray get = "GET " + query + " HTTP/1.1\r\n";
    QTest::newRow("valid") << get + "Host: 127.0.0.1:PORT\r\n\r\n" << true;
    // Blanks around the whole line and the case of the header's name are tolerated. The value
    // after "colon and one blank" is compared exactly, which the row with two blanks shows.
    QTest::newRow("header name in capitals, blanks around the line")
        << get + "User-Agent: x\r\n  HOST: 127.0.0.1:PORT  \r\n\r\n"
        << true;
    QTest::newRow("state before code") << "GET /tovrin/return?state=STATE&code=" + code +
                                              " HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\n\r\n"
                                       << true;
    // Only the literal loopback address with the listener's own port is accepted as host. The name
    // localhost is refused although it leads to the same machine.
    QTest::newRow("host localhost") << get + "Host: localhost:PORT\r\n\r\n" << false;
    QTest::newRow("host with another port") << get + "Host: 127.0.0.1:OTHERPORT\r\n\r\n" << false;
    QTest::newRow("host without port") << get + "Host: 127.0.0.1\r\n\r\n" << false;
    QTest::newRow("two blanks after the colon") << get + "Host:  127.0.0.1:PORT\r\n\r\n" << false;
    QTest::newRow("no host") << get + "\r\n" << false;
    QTest::newRow("absolute-form target")
        << "GET http://127.0.0.1:PORT" + query + " HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\n\r\n"
        << false;
    QTest::newRow("POST") << "POST " + query + " HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\n\r\n" << false;
    QTest::newRow("lower-case method")
        << "get " + query + " HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\n\r\n"
        << false;
    QTest::newRow("other path") << "GET /tovrin/return/?code=" + code +
                                       "&state=STATE HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\n\r\n"
                                << false;
    QTest::newRow("upper-case code") << "GET /tovrin/return?code=" + code.toUpper() +
                                            "&state=STATE HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\n\r\n"
                                     << false;
    // The lengths 63, 65 and 66 surround the one that is accepted. 66 digits make 33 whole bytes,
    // so a check that the code merely decodes as hex would let that row through.
    QTest::newRow("63-digit code") << "GET /tovrin/return?code=" + code.left(63) +
                                          "&state=STATE HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\n\r\n"
                                   << false;
    QTest::newRow("65-digit code") << "GET /tovrin/return?code=" + code +
                                          "a&state=STATE HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\n\r\n"
                                   << false;
    QTest::newRow("66-digit code") << "GET /tovrin/return?code=" + code +
                                          "ab&state=STATE HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\n\r\n"
                                   << false;
    // The state has the right form, 64 lower-case hex digits, and differs from the challenge only
    // in value. The refusal therefore comes from the comparison and not from a format check.
    QTest::newRow("wrong state") << "GET /tovrin/return?code=" + code + "&state=" + code +
                                        " HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\n\r\n"
                                 << false;
    QTest::newRow("no state") << "GET /tovrin/return?code=" + code +
                                     " HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\n\r\n"
                              << false;
    // The blank line ends the head, so the listener has a complete request to refuse and sends the
    // 400 page instead of waiting for its time limit.
    QTest::newRow("not HTTP") << QByteArray("hello\r\n\r\n") << false;
}

// Sends one row's request. After an accepted one the listener is closed, so the test ends there;
// after a refused one the same sign-in must still take a valid callback on a new connection.
void BrowserLoginTest::callbackRequests()
{
    QFETCH(QByteArray, request);
    QFETCH(bool, accepted);
    service->acceptSignIn();
    quint16 port = 0;
    QByteArray challenge;
    QVERIFY(startFromClient(port, challenge));
    // OTHERPORT goes first because it contains PORT. With port 40000 it becomes 40001; in the
    // other order it would turn into OTHER40000. Port 65535 has no successor, so 1024 stands in
    // for it.
    request.replace("OTHERPORT", QByteArray::number(port == 65535 ? 1024 : port + 1))
        .replace("PORT", QByteArray::number(port))
        .replace("STATE", challenge);

    Peer peer;
    QVERIFY(peer.connectTo(port));
    QCOMPARE(peer.exchange(request), answer(accepted));
    if (accepted) {
        QVERIFY(waitForRequests(*service, "browser"));
        return;
    }
    // The sign-in keeps waiting: the valid callback still works afterwards.
    QVERIFY(session->waitingForBrowser());
    QCOMPARE(service->count("browser"), 0);
    Peer next;
    QVERIFY(next.connectTo(port));
    QCOMPARE(next.exchange(callback(port, challenge)), answer(true));
}

void BrowserLoginTest::oversizedHeadIsAbortedWithoutAnswer()
{
    session->setTimeouts({}); // the full per-connection limit, far from an immediate abort
    quint16 port = 0;
    QByteArray challenge;
    QVERIFY(startFromClient(port, challenge));

    // The request line and Host header are those of a valid callback, so the size of the head is
    // the only thing left to object to.
    const QByteArray start = "GET /tovrin/return?code=" + code + "&state=" + challenge +
                             " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\n";
    // The padding line alone is 7 + 16384 + 4 = 16395 bytes, already more than the 16384 allowed
    // for the whole head.
    const QByteArray padding = "X-Pad: " + QByteArray(16384, 'p') + "\r\n\r\n";
    Peer peer;
    QVERIFY(peer.connectTo(port));
    QElapsedTimer elapsed;
    elapsed.start();
    QCOMPARE(peer.exchange(start + padding), QByteArray());
    QVERIFY(elapsed.elapsed() < 2500);
    QVERIFY(session->waitingForBrowser());

    // A head of exactly the limit is still read.
    const QByteArray head = callback(port, challenge);
    const QByteArray filler = "X-Pad: \r\n";
    // Takes off the blank line's two bytes and adds a padding header before a new blank line. For
    // a head of 200 bytes that is 198 + 7 + 16175 + 4 = 16384, where 16175 is 16384 - 200 - 9.
    const QByteArray exact = head.left(head.size() - 2) +
                             "X-Pad: " + QByteArray(16384 - head.size() - filler.size(), 'p') +
                             "\r\n\r\n";
    QCOMPARE(exact.size(), 16384);
    Peer limit;
    QVERIFY(limit.connectTo(port));
    QCOMPARE(limit.exchange(exact), answer(true));
}

#ifdef Q_OS_LINUX
// 1100 connections to the callback port: the listener holds only a few and closes the rest,
// so the program keeps its descriptors, and the browser still gets in while the flood's idle
// connections stay open.
void BrowserLoginTest::listenerSurvivesAFlood()
{
    constexpr int connections = 1100;
    // The most connections the test lets the listener keep, not the exact number it keeps.
    constexpr int heldPeers = 16;
    AccountSession::Timeouts timeouts;
    timeouts.browserSocketMs = 600000; // held peers stay until the flood goes
    session = makeSession(service->origin(), timeouts);
    service->acceptSignIn(QStringLiteral("browser-user"));
    quint16 port = 0;
    QByteArray challenge;
    QVERIFY(startFromClient(port, challenge));

    // The flood's own connections count against this process's limit too: with every peer
    // held, the listener would run out.
    rlimit before{};
    QVERIFY(getrlimit(RLIMIT_NOFILE, &before) == 0);
    // Runs on every way out, including a failed QVERIFY, which returns from the function. The
    // later guard runs before it, so the flood is closed before the limit is lowered again.
    const auto restoreLimit = qScopeGuard([&before] { setrlimit(RLIMIT_NOFILE, &before); });
    // Counted after the listener has started, so its descriptors belong to the usual number that
    // must be reached again at the end.
    const int usual = openDescriptors();
    rlimit limit = before;
    // With 30 descriptors in use the limit becomes 1330. That holds the flood's own 1100 ends, but
    // not another 1100 on the listener's side.
    limit.rlim_cur = usual + connections + 200;
    QVERIFY(setrlimit(RLIMIT_NOFILE, &limit) == 0);

    std::vector<int> flood;
    // Clearing the list makes a second run harmless. Otherwise the guard would close the same
    // numbers again, which by then could belong to other files.
    const auto closeFlood = [&flood] {
        for (const int socket : flood)
            ::close(socket);
        flood.clear();
    };
    const auto closeOnFailure = qScopeGuard(closeFlood);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    while (int(flood.size()) < connections) {
        // Non-blocking, because the listener runs in this thread: a connect that waited would keep
        // the event loop from accepting. The result of connect is not checked, as it normally
        // reports that the attempt is still in progress.
        const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        QVERIFY(socket >= 0);
        ::connect(socket, reinterpret_cast<sockaddr *>(&address), sizeof address);
        flood.push_back(socket);
        // Lets the listener empty its queue every 32 connections, so that the waiting connections
        // do not pile up beyond what the system queues.
        if (flood.size() % 32 == 0)
            QCoreApplication::processEvents(); // the listener accepts meanwhile
    }
    QTRY_VERIFY_WITH_TIMEOUT(closedByPeer(flood) >= connections - heldPeers, 10000);

    Peer peer;
    QVERIFY(peer.connectTo(port));
    QCOMPARE(peer.exchange(callback(port, challenge)), answer(true));
    QTRY_COMPARE(session->username(), QStringLiteral("browser-user"));
    closeFlood();
    // The peers it held go as their far ends close.
    QTRY_VERIFY_WITH_TIMEOUT(openDescriptors() <= usual, 10000);
}

// The program has run out of descriptors when a connection comes, so the accept fails and
// the listener stops accepting; once descriptors are free again it accepts the browser.
void BrowserLoginTest::listenerAcceptsAgainAfterAFailedAccept()
{
    service->acceptSignIn(QStringLiteral("browser-user"));
    quint16 port = 0;
    QByteArray challenge;
    QVERIFY(startFromClient(port, challenge));
    // The folder is made while descriptors are still free. The file in it is the sign by which the
    // other process reports that it is connected.
    QTemporaryDir folder;
    const QString connected = folder.filePath(QStringLiteral("connected"));

    // Every descriptor this process may have is taken.
    rlimit before{};
    QVERIFY(getrlimit(RLIMIT_NOFILE, &before) == 0);
    const auto restoreLimit = qScopeGuard([&before] { setrlimit(RLIMIT_NOFILE, &before); });
    rlimit limit = before;
    // Leaves little room above what is open now, so the loop below needs few files to use up the
    // rest.
    limit.rlim_cur = openDescriptors() + 64;
    QVERIFY(setrlimit(RLIMIT_NOFILE, &limit) == 0);
    std::vector<int> fillers;
    const auto freeFillers = [&fillers] {
        for (const int filler : fillers)
            ::close(filler);
        fillers.clear();
    };
    const auto freeOnFailure = qScopeGuard(freeFillers);
    // Found as a child object of the session. The test needs the server itself because acceptError
    // is the evidence that an accept was tried and failed.
    auto *listener = session->findChild<QTcpServer *>();
    QVERIFY(listener && listener->isListening());
    QSignalSpy acceptFailures(listener, &QTcpServer::acceptError);
    // Opens files until the system refuses. O_CLOEXEC keeps them out of the process started below,
    // which would otherwise begin with a full table and could not open its connection.
    for (int filler; (filler = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
        fillers.push_back(filler);
    // Read directly after the failed open, before another call can change errno. EMFILE means that
    // this process is at its own limit, not that the open failed for another reason.
    QCOMPARE(errno, EMFILE);

    // Another process connects, and the listener tries to take the connection.
    const QByteArray script = "exec 3<>/dev/tcp/127.0.0.1/" + QByteArray::number(port) +
                              " && : > '" + QFile::encodeName(connected) + "' && sleep 60";
    const char *const arguments[] = {"bash", "-c", script.constData(), nullptr};
    pid_t child = 0;
    QCOMPARE(
        posix_spawn(&child, "/bin/bash", nullptr, nullptr, const_cast<char **>(arguments), environ),
        0);
    const auto endChild = qScopeGuard([child] {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    });
    const QDeadlineTimer deadline(10000);
    // Sleeps without running Qt's event loop. The system completes the connection by itself, and
    // the listener gets to try the accept only in the QTRY_VERIFY below, where the failure is
    // awaited.
    while (!QFileInfo::exists(connected) && !deadline.hasExpired())
        usleep(1000);
    QVERIFY(QFileInfo::exists(connected));
    // The accept did fail before the descriptors are freed.
    QTRY_VERIFY(!acceptFailures.isEmpty());
    freeFillers();

    Peer peer;
    QVERIFY(peer.connectTo(port));
    QCOMPARE(peer.exchange(callback(port, challenge)), answer(true));
    QTRY_COMPARE(session->username(), QStringLiteral("browser-user"));
}
#endif

// A head that is never finished must end in a hang-up without an answer, and must not end the
// sign-in itself.
void BrowserLoginTest::silentConnectionIsAbortedAfterItsLimit()
{
    quint16 port = 0;
    QByteArray challenge;
    QVERIFY(startFromClient(port, challenge));
    Peer peer;
    QVERIFY(peer.connectTo(port));
    QElapsedTimer elapsed;
    elapsed.start();
    QCOMPARE(peer.exchange("GET /tovrin/return HTTP/1.1\r\n"), QByteArray());
    // Slightly below the 1500 ms set in init(), because the clock starts after the connection is
    // made and timers are not exact.
    QVERIFY(elapsed.elapsed() >= 1400);
    QVERIFY(session->waitingForBrowser());
}

void BrowserLoginTest::afterTheValidCallbackTheListenerIsClosed()
{
    service->acceptSignIn();
    quint16 port = 0;
    QByteArray challenge;
    QVERIFY(startFromClient(port, challenge));
    // This connection is made before the valid callback and sends its request after it, which is
    // the one way left to reach the listener a second time.
    Peer early;
    QVERIFY(early.connectTo(port));
    QTest::qWait(50); // let the listener take the early connection

    Peer first;
    QVERIFY(first.connectTo(port));
    QCOMPARE(first.exchange(callback(port, challenge)), answer(true));
    // The request is the same valid one, but the sign-in has already used its callback. The
    // connection still gets a proper refusal and no second exchange.
    QCOMPARE(early.exchange(callback(port, challenge)), answer(false));
    Peer late;
    QVERIFY(!late.connectTo(port));
    QVERIFY(waitForRequests(*service, "browser"));
    // Gives a wrongly sent second exchange time to arrive before the count is taken.
    QTest::qWait(100);
    QCOMPARE(service->count("browser"), 1);
}

void BrowserLoginTest::restartMakesTheOldStateUseless()
{
    quint16 oldPort = 0, port = 0;
    QByteArray oldChallenge, challenge;
    QVERIFY(startFromClient(oldPort, oldChallenge));
    QVERIFY(startFromClient(port, challenge));
    QVERIFY(challenge != oldChallenge);

    Peer peer;
    QVERIFY(peer.connectTo(port));
    QCOMPARE(peer.exchange(callback(port, oldChallenge)), answer(false));
    QVERIFY(session->waitingForBrowser());
    // The system may give the new listener the same port again. Then the old port is rightly open
    // and there is nothing to check.
    if (oldPort != port) {
        Peer old;
        QVERIFY(!old.connectTo(oldPort));
    }
}

// A start from the site's link opens no page. The client reports its port and challenge to the
// service instead, so the test reads them from that request and then sends the callback as usual.
void BrowserLoginTest::linkRegistersTheListener()
{
    service->setAnswer("link", Answer::json({}));
    session->beginBrowserLogin(launchId, false);
    QVERIFY(session->waitingForBrowser());
    QVERIFY(waitForRequests(*service, "link"));
    QVERIFY(pages.opened.isEmpty());

    const auto request = service->last("link");
    QCOMPARE(request.method, QByteArray("POST"));
    const QJsonObject body = request.json();
    QCOMPARE(body.size(), 3);
    QCOMPARE(body.value("launch").toString(), launchId);
    const QByteArray challenge = body.value("challenge").toString().toLatin1();
    QCOMPARE(challenge.size(), 64);
    QVERIFY(body.value("port").isDouble());
    const auto port = quint16(body.value("port").toInt());

    // Time for the service's reply to be handled. A good reply must change nothing: the sign-in
    // goes on waiting for the browser, without a message.
    QTest::qWait(50);
    QVERIFY(session->waitingForBrowser());
    QVERIFY(session->message().isEmpty());
    service->acceptSignIn();
    Peer peer;
    QVERIFY(peer.connectTo(port));
    QCOMPARE(peer.exchange(callback(port, challenge)), answer(true));
    QVERIFY(waitForRequests(*service, "browser"));
}

// Two error statuses and a connection closed without any status must all lead to the same message.
void BrowserLoginTest::refusedLinkEndsTheSignIn_data()
{
    QTest::addColumn<Answer>("reply");
    QTest::newRow("404") << Answer::json({}, 404);
    QTest::newRow("500") << Answer::json({}, 500);
    QTest::newRow("no status") << Answer::closed();
}

void BrowserLoginTest::refusedLinkEndsTheSignIn()
{
    QFETCH(Answer, reply);
    service->setAnswer("link", reply);
    session->beginBrowserLogin(launchId, false);
    QVERIFY(QTest::qWaitFor([this] { return !session->waitingForBrowser(); }, 5000));
    QCOMPARE(session->message(), linkUnavailable);

    // The same link may be tried again.
    service->setAnswer("link", Answer::json({}));
    session->beginBrowserLogin(launchId, false);
    QVERIFY(session->waitingForBrowser());
    // The count covers the whole test, so two means that the refused request was followed by a new
    // one.
    QVERIFY(waitForRequests(*service, "link", 2));
}

// The 500 reply is held back for 300 ms, and a second sign-in starts in the meantime. Applied to
// that one, it would end the wait and set a message, as refusedLinkEndsTheSignIn() shows for a
// current reply.
void BrowserLoginTest::lateLinkReplyOfAnEarlierStartIsIgnored()
{
    service->queueAnswer("link", Answer::json({}, 500).delayed(300));
    session->beginBrowserLogin(launchId, false);
    QVERIFY(waitForRequests(*service, "link"));
    quint16 port = 0;
    QByteArray challenge;
    QVERIFY(startFromClient(port, challenge));
    // Well past the 300 ms delay, so the late reply has arrived when the state is checked.
    QTest::qWait(600);
    QVERIFY(session->waitingForBrowser());
    QVERIFY(session->message().isEmpty());
}

void BrowserLoginTest::sameLinkDoesNotRestartButAnotherDoes()
{
    service->setAnswer("link", Answer::json({}));
    session->beginBrowserLogin(launchId, false);
    QVERIFY(waitForRequests(*service, "link"));
    // Created after the first start, so that its signal is not counted and a repeated link must
    // leave the count at zero.
    QSignalSpy changed(session.get(), &AccountSession::changed);
    session->beginBrowserLogin(launchId, false);
    QTest::qWait(100);
    QCOMPARE(service->count("link"), 1);
    QCOMPARE(changed.size(), 0);

    QString other = launchId;
    other.replace(0, 1, QLatin1Char('f'));
    session->beginBrowserLogin(other, false);
    QVERIFY(waitForRequests(*service, "link", 2));
    const auto requests = service->requests("link");
    QCOMPARE(requests.at(1).json().value("launch").toString(), other);
    // Another link means a full restart with a new challenge, not the old listener registered
    // again.
    QVERIFY(requests.at(1).json().value("challenge") != requests.at(0).json().value("challenge"));
}

void BrowserLoginTest::passwordSignInClosesTheListener()
{
    quint16 port = 0;
    QByteArray challenge;
    QVERIFY(startFromClient(port, challenge));
    QVERIFY(signIn(*session, *service));
    QVERIFY(!session->waitingForBrowser());
    Peer peer;
    QVERIFY(!peer.connectTo(port));
}

void BrowserLoginTest::signInEndsAfterItsTimeLimit()
{
    AccountSession::Timeouts timeouts;
    timeouts.browserMs = 200;
    session->setTimeouts(timeouts);
    quint16 port = 0;
    QByteArray challenge;
    QVERIFY(startFromClient(port, challenge));
    // Half of the 200 ms limit: the sign-in must still be waiting here, which shows that it ends
    // by the limit and not right after the start.
    QTest::qWait(100);
    QVERIFY(session->waitingForBrowser());
    QVERIFY(QTest::qWaitFor([this] { return !session->waitingForBrowser(); }, 2000));
    QCOMPARE(session->message(), browserExpired);
    Peer peer;
    QVERIFY(!peer.connectTo(port));
}

void BrowserLoginTest::browserThatDoesNotOpenEndsTheSignIn()
{
    // Without a handler the offscreen platform cannot open any page.
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    // Must come before the call that causes the warning. QtTest also fails the test if the
    // expected warning does not appear.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("openUrl")));
    session->openWebsite();
    QVERIFY(!session->waitingForBrowser());
    QCOMPARE(session->message(), browserNotOpened);
}

// With this origin both ways to start must fail with the setup message, and no page may open.
void BrowserLoginTest::noOriginMeansNoListener()
{
    session = makeSession(QStringLiteral("http://192.0.2.10"));
    session->openWebsite();
    session->beginBrowserLogin(launchId, false);
    QVERIFY(!session->waitingForBrowser());
    QCOMPARE(session->message(), setupFailed);
    QVERIFY(pages.opened.isEmpty());
}

void BrowserLoginTest::refusedBrowserExchangeShowsItsMessage()
{
    service->setAnswer("browser", Answer::json({}, 401));
    quint16 port = 0;
    QByteArray challenge;
    QVERIFY(startFromClient(port, challenge));
    Peer peer;
    QVERIFY(peer.connectTo(port));
    // The browser gets the accepting page before the service has decided. It only says that the
    // request arrived, so a refusal by the service shows up in the client alone.
    QCOMPARE(peer.exchange(callback(port, challenge)), answer(true));
    // Both conditions are needed: the session may not be busy yet just after the callback, and the
    // count shows that the exchange has really been made.
    QVERIFY(QTest::qWaitFor([this] { return service->count("browser") == 1 && !session->busy(); },
                            5000));
    QCOMPARE(session->message(), AccountMessages::browserRefused);
    QVERIFY(!session->authenticated());
}

void BrowserLoginTest::nothingStartsWhileBusy()
{
    // The delayed reply keeps the session busy while both ways to start a browser sign-in are
    // tried.
    service->setAnswer("login", Answer::json({}, 401).delayed(300));
    session->signIn(QStringLiteral("player"), QStringLiteral("secret"));
    QVERIFY(session->busy());
    session->openWebsite();
    session->beginBrowserLogin(launchId, false);
    QVERIFY(!session->waitingForBrowser());
    QVERIFY(pages.opened.isEmpty());
    // Runs the event loop until the password sign-in is over, so a "link" request sent by mistake
    // would have had time to reach the service.
    QVERIFY(QTest::qWaitFor([this] { return !session->busy(); }, 5000));
    QCOMPARE(service->count("link"), 0);
}

QTEST_MAIN(BrowserLoginTest)
#include "BrowserLoginTest.moc"
