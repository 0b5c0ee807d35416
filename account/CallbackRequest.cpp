/*
 * Splits a request head into the parts the callback checks, without rejecting anything: missing
 * pieces come out empty or false and the caller decides.
 */
#include "account/CallbackRequest.h"

#include <QList>
#include <QUrlQuery>

#include <algorithm>

CallbackRequest CallbackRequest::parse(const QByteArray &head, quint16 port)
{
    const QList<QByteArray> lines = head.split('\n');
    // split() yields at least one item, so first() works even on an empty head; value(1) gives an
    // empty target when there is none.
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    CallbackRequest request;
    request.method = requestLine.first();
    request.target = QUrl::fromEncoded(requestLine.value(1), QUrl::StrictMode);
    const QByteArray expectedHost = "host: 127.0.0.1:" + QByteArray::number(port);
    // Trimming removes the carriage return left by the split.
    request.hostMatches = std::any_of(lines.begin(), lines.end(), [&](const QByteArray &line) {
        return line.trimmed().toLower() == expectedHost;
    });
    const QUrlQuery query(request.target);
    request.code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded).toLatin1();
    request.state = query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded).toLatin1();
    return request;
}
