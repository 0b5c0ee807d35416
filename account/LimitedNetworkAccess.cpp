/*
 * Caps the size and duration of network replies: createRequest() attaches the checks to each
 * reply, which end it with abort(). Callers thus get the usual finished signal, and
 * exceededLimit() tells them if size was the cause.
 */
#include "account/LimitedNetworkAccess.h"

#include <QNetworkReply>
#include <QTimer>

namespace {

const char *const exceededProperty = "tovrinExceededLimit";

void abortOversized(QNetworkReply *reply)
{
    // Set before abort(), which emits finished at once: handlers running inside that call already
    // ask exceededLimit().
    reply->setProperty(exceededProperty, true);
    reply->abort();
}

} // namespace

LimitedNetworkAccess::LimitedNetworkAccess(QObject *parent) : QNetworkAccessManager(parent) {}

bool LimitedNetworkAccess::exceededLimit(const QNetworkReply *reply)
{
    return reply->property(exceededProperty).toBool();
}

void LimitedNetworkAccess::setDeadline(int milliseconds)
{
    m_deadlineMs = milliseconds;
}

QNetworkReply *LimitedNetworkAccess::createRequest(Operation operation,
                                                   const QNetworkRequest &request,
                                                   QIODevice *outgoingData)
{
    QNetworkReply *reply = QNetworkAccessManager::createRequest(operation, request, outgoingData);
    // The announced length is known with the head, before any of the body is read.
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply] {
        if (reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > replyLimit)
            abortOversized(reply);
    });
    // Covers replies that announce no length or send more than they announced.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > replyLimit)
            abortOversized(reply);
    });
    // Zero or less means no deadline. With the reply as context, the timer's call is dropped when
    // the reply is deleted first.
    if (m_deadlineMs > 0)
        QTimer::singleShot(m_deadlineMs, reply, [reply] {
            if (reply->isRunning())
                reply->abort();
        });
    return reply;
}
