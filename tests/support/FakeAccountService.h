#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QQueue>
#include <QString>
#include <QTcpServer>

#include <functional>

class QTcpSocket;

// A stand-in for the account web service: a small HTTP/1.1 server on 127.0.0.1 with a port
// chosen by the system. Point the client at it with
//     qputenv("TOVRIN_API_ORIGIN", service.origin().toUtf8());
// before the AccountSession is built.
//
// A typical test:
//     FakeAccountService service;
//     service.acceptSignIn(QStringLiteral("player"));
//     service.setAnswer("servers", FakeAccountService::Answer::json({{"servers", servers}}));
//     service.setAnswer("game-profile", FakeAccountService::Answer::raw("{}", 500).delayed(100));
//     qputenv("TOVRIN_API_ORIGIN", service.origin().toUtf8());
//     AccountSession account;
//     account.signIn(QStringLiteral("player"), QStringLiteral("secret"));
//     QTRY_VERIFY(account.authenticated());
//     ...
//     QCOMPARE(service.last("game-profile").json().value("action"), QJsonValue("connect"));
// tests/account/AccountFixture.h has small helpers for exactly this (makeSession, signIn).
//
// Every request is read in full (head and Content-Length body), recorded, and then answered
// with the Answer chosen for its path, in this order of precedence:
//   1. the oldest answer queued with queueAnswer() for that path (used once);
//   2. the responder set with setResponder() (called with the request);
//   3. the answer set with setAnswer() (used for every request);
//   4. otherwise 404 with the body "{}".
// The endpoint functions take the endpoint name ("login", "me", "servers", ...) and mean the
// path "/api/desktop/<name>/"; the *Path variants take any path (for a redirect target or a
// web page). Every answer carries "Connection: close" and the connection is closed after it,
// so each request arrives on a connection of its own.
class FakeAccountService : public QObject
{
    Q_OBJECT

public:
    struct Answer
    {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        // Extra header lines, for example {"Location", "http://..."}.
        QList<QPair<QByteArray, QByteArray>> headers;
        // Wait this long after the request has arrived before answering (or closing).
        int delayMs = 0;
        // Close the connection without writing anything. QNetworkAccessManager may send a
        // request once more when its connection closes without a reply, so give a closing
        // answer with setAnswer() or a responder, not queueAnswer().
        bool closeWithoutReply = false;
        // Hostile answers. streamedBytes > 0: instead of the body, that many blanks, written
        // as fast as the client takes them; announced in Content-Length when `announced`,
        // else ended only by closing the connection. dripMs > 0: the head at once, then the
        // body one byte every dripMs.
        qint64 streamedBytes = 0;
        bool announced = true;
        int dripMs = 0;

        static Answer json(const QJsonObject &object, int status = 200);
        static Answer raw(const QByteArray &body, int status = 200);
        static Answer closed();
        static Answer redirect(const QString &location, int status = 302);
        Answer delayed(int ms) const;
        static Answer streamed(qint64 bytes, bool announced);
        static Answer dripped(const QByteArray &body, int intervalMs);
    };

    struct Request
    {
        QByteArray method;
        QByteArray target;                            // as sent on the request line, query included
        QString path;                                 // decoded path of the target
        QList<QPair<QByteArray, QByteArray>> headers; // names as sent
        QByteArray body;

        // Value of the first header of that name (case-insensitive); empty when absent.
        QByteArray header(const QByteArray &name) const;
        bool hasHeader(const QByteArray &name) const;
        QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
    };

    explicit FakeAccountService(QObject *parent = nullptr);
    ~FakeAccountService() override;

    // "http://127.0.0.1:<port>", without a trailing slash.
    QString origin() const;
    quint16 port() const;

    // "/api/desktop/<name>/".
    static QString endpointPath(const QString &name);

    void setAnswer(const QString &endpoint, const Answer &answer);
    void queueAnswer(const QString &endpoint, const Answer &answer);
    void setResponder(const QString &endpoint, std::function<Answer(const Request &)> responder);
    void setPathAnswer(const QString &path, const Answer &answer);
    void queuePathAnswer(const QString &path, const Answer &answer);
    // A token of the length the client accepts (43 characters).
    static QByteArray validToken(char fill = 'T');
    // A successful sign-in reply: "token", "username", "display_name" and "subscription" null.
    static QJsonObject signInReply(const QString &username = QStringLiteral("player"),
                                   const QByteArray &token = validToken());
    // Answers every "login" and "browser" request with signInReply(username, token).
    void acceptSignIn(const QString &username = QStringLiteral("player"),
                      const QByteArray &token = validToken());

    // Forgets every answer, queue and responder (the recorded requests stay).
    void resetAnswers();

    // Recorded requests, oldest first: all of them, or those of one endpoint.
    QList<Request> requests() const { return recorded; }
    QList<Request> requests(const QString &endpoint) const;
    int count(const QString &endpoint) const { return int(requests(endpoint).size()); }
    // The newest request of the endpoint; a default Request when there is none.
    Request last(const QString &endpoint) const;
    void clearRequests() { recorded.clear(); }

    // Number of connections currently open to the service.
    int openConnections() const { return int(buffers.size()); }
    // Bytes of streamed answers handed to the connections so far (at most 256 KiB more than
    // the clients have taken).
    qint64 streamedBytes() const { return streamed; }

signals:
    // Emitted once a request has been read in full and recorded, before it is answered.
    void requestReceived(const QString &path);

private:
    void acceptConnections();
    void readRequest(QTcpSocket *socket);
    Answer answerFor(const Request &request);
    void reply(QTcpSocket *socket, const Answer &answer);
    void stream(QTcpSocket *socket, qint64 bytes);
    static void drip(QTcpSocket *socket, const QByteArray &body, int intervalMs);

    QTcpServer server;
    QHash<QTcpSocket *, QByteArray> buffers;
    QHash<QString, Answer> fixedAnswers;
    QHash<QString, QQueue<Answer>> queuedAnswers;
    QHash<QString, std::function<Answer(const Request &)>> responders;
    QList<Request> recorded;
    qint64 streamed = 0;
};
