/*
 * Serves canned HTTP/1.1 answers over loopback, driven by socket and timer signals, so a test must
 * keep its event loop running. Each accepted socket gets an entry in buffers, which readRequest
 * fills until head and body are complete. It then drops the entry, records the request, lets
 * answerFor choose by decoded path and passes the result to reply, at once or after a delay. reply
 * writes the head and the body itself, or leaves the body to stream or drip, which carry on from
 * later signals.
 */
#include "support/FakeAccountService.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace {

// A code without a case still gets a phrase, so 418 is sent as "HTTP/1.1 418 Status".
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 307:
        return "Temporary Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// Length of the body announced by the head; 0 when there is none.
qsizetype contentLength(const QList<QPair<QByteArray, QByteArray>> &headers)
{
    for (const auto &[name, value] : headers)
        if (name.compare("content-length", Qt::CaseInsensitive) == 0)
            return value.trimmed().toLongLong();
    return 0;
}

} // namespace

FakeAccountService::Answer FakeAccountService::Answer::json(const QJsonObject &object, int status)
{
    Answer answer;
    answer.status = status;
    answer.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return answer;
}

FakeAccountService::Answer FakeAccountService::Answer::raw(const QByteArray &body, int status)
{
    Answer answer;
    answer.status = status;
    answer.body = body;
    return answer;
}

FakeAccountService::Answer FakeAccountService::Answer::closed()
{
    // reply tests this flag first, so status and body play no part. A delay still counts:
    // closed().delayed(100) closes after 100 ms.
    Answer answer;
    answer.closeWithoutReply = true;
    return answer;
}

FakeAccountService::Answer FakeAccountService::Answer::redirect(const QString &location, int status)
{
    Answer answer;
    answer.status = status;
    answer.body = "{}";
    // The location goes out as plain UTF-8 without percent-encoding, so pass a URL that is already
    // encoded.
    answer.headers.append({"Location", location.toUtf8()});
    return answer;
}

FakeAccountService::Answer FakeAccountService::Answer::delayed(int ms) const
{
    // Works on a copy, so it can be chained to any of the factories and leaves the original answer
    // undelayed.
    Answer answer = *this;
    answer.delayMs = ms;
    return answer;
}

FakeAccountService::Answer FakeAccountService::Answer::streamed(qint64 bytes, bool announced)
{
    Answer answer;
    // With 0 bytes or fewer, reply does not stream: it sends the empty body with "Content-Length:
    // 0", whatever announced says.
    answer.streamedBytes = bytes;
    answer.announced = announced;
    return answer;
}

FakeAccountService::Answer FakeAccountService::Answer::dripped(const QByteArray &body,
                                                               int intervalMs)
{
    Answer answer;
    answer.body = body;
    // The first byte leaves after one interval and the close takes one more tick: 20 bytes at 50
    // ms last about 1050 ms. An interval of 0 sends the body in one piece.
    answer.dripMs = intervalMs;
    return answer;
}

// An absent header and one with an empty value look the same here; hasHeader() tells them apart.
QByteArray FakeAccountService::Request::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

bool FakeAccountService::Request::hasHeader(const QByteArray &name) const
{
    for (const auto &header : headers)
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

FakeAccountService::FakeAccountService(QObject *parent) : QObject(parent)
{
    connect(&server, &QTcpServer::newConnection, this, &FakeAccountService::acceptConnections);
    // Without a listening port no test could work, so failure ends the program at once.
    if (!server.listen(QHostAddress::LocalHost, 0))
        qFatal("FakeAccountService cannot listen: %s", qPrintable(server.errorString()));
}

// The sockets are children of server, which is declared before buffers and so destroyed after it.
// A disconnected signal sent at that point would run a handler that uses the destroyed hash.
FakeAccountService::~FakeAccountService()
{
    // Open connections die with the server; they must not report back to this object.
    for (QTcpSocket *socket : server.findChildren<QTcpSocket *>())
        socket->disconnect(this);
}

QString FakeAccountService::origin() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort());
}

quint16 FakeAccountService::port() const
{
    return server.serverPort();
}

QString FakeAccountService::endpointPath(const QString &name)
{
    return QStringLiteral("/api/desktop/") + name + QLatin1Char('/');
}

void FakeAccountService::setAnswer(const QString &endpoint, const Answer &answer)
{
    setPathAnswer(endpointPath(endpoint), answer);
}

void FakeAccountService::queueAnswer(const QString &endpoint, const Answer &answer)
{
    queuePathAnswer(endpointPath(endpoint), answer);
}

// A later setAnswer() for the endpoint stays hidden behind the responder, since only
// resetAnswers() takes responders away.
void FakeAccountService::setResponder(const QString &endpoint,
                                      std::function<Answer(const Request &)> responder)
{
    responders.insert(endpointPath(endpoint), std::move(responder));
}

void FakeAccountService::setPathAnswer(const QString &path, const Answer &answer)
{
    fixedAnswers.insert(path, answer);
}

void FakeAccountService::queuePathAnswer(const QString &path, const Answer &answer)
{
    queuedAnswers[path].enqueue(answer);
}

QByteArray FakeAccountService::validToken(char fill)
{
    return QByteArray(43, fill);
}

QJsonObject FakeAccountService::signInReply(const QString &username, const QByteArray &token)
{
    return {{QStringLiteral("token"), QString::fromLatin1(token)},
            {QStringLiteral("username"), username},
            {QStringLiteral("display_name"), username},
            {QStringLiteral("subscription"), QJsonValue::Null}};
}

// These are fixed answers, so a queued one still goes first: queue a 401 for "login" and the first
// attempt fails while the next succeeds.
void FakeAccountService::acceptSignIn(const QString &username, const QByteArray &token)
{
    setAnswer(QStringLiteral("login"), Answer::json(signInReply(username, token)));
    setAnswer(QStringLiteral("browser"), Answer::json(signInReply(username, token)));
}

// A delayed reply already under way holds its own copy of the answer and is still sent.
void FakeAccountService::resetAnswers()
{
    fixedAnswers.clear();
    queuedAnswers.clear();
    responders.clear();
}

QList<FakeAccountService::Request> FakeAccountService::requests(const QString &endpoint) const
{
    // Decoded paths are compared without the query: "/api/desktop/me/?x=1" counts as "me", but
    // "/api/desktop/me" lacks the final slash and does not.
    const QString path = endpointPath(endpoint);
    QList<Request> matching;
    for (const Request &request : recorded)
        if (request.path == path)
            matching.append(request);
    return matching;
}

FakeAccountService::Request FakeAccountService::last(const QString &endpoint) const
{
    const QList<Request> matching = requests(endpoint);
    return matching.isEmpty() ? Request() : matching.last();
}

void FakeAccountService::acceptConnections()
{
    while (QTcpSocket *socket = server.nextPendingConnection()) {
        // The entry must exist before the first read, because readRequest ignores sockets that
        // have none.
        buffers.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
        // Covers clients that leave in the middle of a request; once a request is complete its
        // entry is already gone and the removal does nothing.
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            buffers.remove(socket);
            socket->deleteLater();
        });
        // Data may have arrived before readyRead was connected and would not be announced again,
        // so read what is there.
        readRequest(socket);
    }
}

void FakeAccountService::readRequest(QTcpSocket *socket)
{
    if (!buffers.contains(socket))
        return; // already answered or being answered
    // This reference ends with the removal of the entry below, so all that is needed must be
    // copied out before that.
    QByteArray &buffer = buffers[socket];
    buffer += socket->readAll();
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;

    Request request;
    // Splitting at the line feed leaves a carriage return on each line, which trimmed() removes.
    // value() yields an empty part when the request line is too short.
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    const qsizetype bodyStart = headEnd + 4;
    const qsizetype length = contentLength(request.headers);
    // The body is still incomplete, so the parsed head is thrown away and parsed again on the next
    // arrival. With headEnd 100 and length 20, the body starts at 104 and 124 bytes are needed.
    if (buffer.size() - bodyStart < length)
        return;
    request.body = buffer.mid(bodyStart, length);
    request.path = QUrl::fromEncoded(request.target).path(QUrl::FullyDecoded);
    // From here on the socket counts as taken: later input is ignored, and bytes beyond the body
    // are dropped.
    buffers.remove(socket);

    recorded.append(request);
    // Chosen before the signal is emitted, so a slot that calls setAnswer() changes the next
    // request's answer, not this one. The slot can already find this request through last().
    const Answer answer = answerFor(request);
    emit requestReceived(request.path);
    // The socket is the timer's context, so if the client leaves during the delay and the socket
    // is deleted, reply never runs on a dangling pointer.
    if (answer.delayMs > 0)
        QTimer::singleShot(answer.delayMs, socket,
                           [this, socket, answer] { reply(socket, answer); });
    else
        reply(socket, answer);
}

FakeAccountService::Answer FakeAccountService::answerFor(const Request &request)
{
    auto queue = queuedAnswers.find(request.path);
    // A used-up queue stays in the hash, so it must also be checked for being empty before falling
    // through to the responder.
    if (queue != queuedAnswers.end() && !queue->isEmpty())
        return queue->dequeue();
    if (const auto responder = responders.constFind(request.path); responder != responders.cend())
        return (*responder)(request);
    if (const auto fixed = fixedAnswers.constFind(request.path); fixed != fixedAnswers.cend())
        return *fixed;
    return Answer::raw("{}", 404);
}

void FakeAccountService::reply(QTcpSocket *socket, const Answer &answer)
{
    if (answer.closeWithoutReply) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    QByteArray response = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' +
                          reasonPhrase(answer.status) + "\r\n";
    if (!answer.contentType.isEmpty())
        response += "Content-Type: " + answer.contentType + "\r\n";
    for (const auto &[name, value] : answer.headers)
        response += name + ": " + value + "\r\n";
    // An unannounced stream has no length, so the client must read until the close. A dripped body
    // announces its full size at once, which tells the client how much is still due.
    const bool streams = answer.streamedBytes > 0;
    if (!streams || answer.announced)
        response += "Content-Length: " +
                    QByteArray::number(streams ? answer.streamedBytes : answer.body.size()) +
                    "\r\n";
    response += "Connection: close\r\n\r\n";
    socket->write(response);
    if (streams) {
        stream(socket, answer.streamedBytes);
    } else if (answer.dripMs > 0) {
        drip(socket, answer.body, answer.dripMs);
    } else {
        socket->write(answer.body);
        // Closes only after the pending bytes are written, so the body is not cut short.
        socket->disconnectFromHost();
    }
}

void FakeAccountService::stream(QTcpSocket *socket, qint64 bytes)
{
    static const QByteArray blanks(64 * 1024, ' ');
    // Shared because the lambda is copied into the connection: the direct call below and the later
    // signals must count down the same number.
    auto left = std::make_shared<qint64>(bytes);
    const auto writeMore = [this, socket, left] {
        // Stops topping up once 256 KiB wait in the socket, so a slow client holds the stream back
        // and memory use does not grow with bytes.
        while (*left > 0 && socket->bytesToWrite() < 4 * blanks.size()) {
            // The last piece may be shorter: 100000 bytes go out as 65536 and then 34464.
            const qint64 size = qMin<qint64>(*left, blanks.size());
            socket->write(blanks.constData(), size);
            *left -= size;
            streamed += size;
        }
        if (*left == 0)
            socket->disconnectFromHost();
    };
    connect(socket, &QTcpSocket::bytesWritten, socket, writeMore);
    writeMore();
}

void FakeAccountService::drip(QTcpSocket *socket, const QByteArray &body, int intervalMs)
{
    // Owned by the socket, so the timer ends with it when the client leaves early.
    auto *timer = new QTimer(socket);
    auto sent = std::make_shared<qsizetype>(0);
    connect(timer, &QTimer::timeout, socket, [socket, body, sent, timer] {
        if (*sent < body.size()) {
            socket->write(body.mid((*sent)++, 1));
            return;
        }
        // Without this the timer would keep firing and ask for the close again on each tick.
        timer->stop();
        socket->disconnectFromHost();
    });
    timer->start(intervalMs);
}
