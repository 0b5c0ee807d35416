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
    file.write(QStringLiteral("%1 %2 %3 %4\n")
                   .arg(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs), method, path)
                   .arg(status)
                   .toUtf8());
    file.flush();
}
