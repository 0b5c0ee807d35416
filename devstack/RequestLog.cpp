#include "RequestLog.h"

#include <QDateTime>

QString RequestLog::open(const QString &path)
{
    if (path.isEmpty())
        return {};
    file.setFileName(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return QStringLiteral("%1: cannot be written: %2").arg(path, file.errorString());
    return {};
}

void RequestLog::write(const QString &method, const QString &path, int status)
{
    if (!file.isOpen())
        return;
    // Joined, not filled into a pattern: a "%1" in the path must stay as it is.
    const QStringList fields{QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs), method,
                             path, QString::number(status)};
    file.write(fields.join(QLatin1Char(' ')).toUtf8() + '\n');
    file.flush();
}
