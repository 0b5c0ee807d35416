#pragma once

#include <QFile>
#include <QString>

// One line per request answered, appended to a file a test or a developer can follow:
// "<UTC time> <method> <path> <status>". Only the path is written, percent-encoded (so it
// holds no blank and no line break): queries and bodies carry codes, challenges and
// passwords, and headers carry tokens.
class RequestLog
{
public:
    // Empty on success, else why the file cannot be written. Without a path nothing is logged.
    QString open(const QString &path);
    void write(const QString &method, const QString &path, int status);

private:
    QFile file;
};
