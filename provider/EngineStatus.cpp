/*
 * Reads one status line field by field and gives a default to each field that is missing or has
 * the wrong type, so malformed JSON yields a default status.
 */
#include "provider/EngineStatus.h"

#include "text/TextLimit.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>

namespace {

// A whole number of milliseconds, or -1.
qint32 wholeMilliseconds(const QJsonValue &value)
{
    if (!value.isDouble())
        return -1;
    const double number = value.toDouble();
    // The range is checked before the cast, because converting a double that does not fit is
    // undefined. 42.0 gives 42 and 42.5 gives -1.
    if (std::trunc(number) != number || number < std::numeric_limits<qint32>::min() ||
        number > std::numeric_limits<qint32>::max())
        return -1;
    return qint32(number);
}

} // namespace

EngineStatus EngineStatus::parse(const QByteArray &line)
{
    const QJsonObject object = QJsonDocument::fromJson(line).object();
    EngineStatus status;
    if (object.contains(QStringLiteral("error")))
        status.error = TextLimit::cut(object.value(QStringLiteral("error")).toVariant().toString(),
                                      messageLimit);
    status.connected = object.value(QStringLiteral("connected")).toBool();
    status.rtt = wholeMilliseconds(object.value(QStringLiteral("rtt")));
    const QJsonValue loss = object.value(QStringLiteral("lossPercent"));
    status.lossPercent = loss.isDouble() ? loss.toDouble() : -1.0;
    return status;
}
