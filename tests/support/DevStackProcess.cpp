/*
 * Runs the tovrin-devstack program found beside the test executable and talks to it in lines over
 * its standard input and output. start() takes the first output line as the origin; whatever
 * follows stays in the shared buffer, where command() continues reading. The configuration and the
 * request log live in the temporary folder and go with the object, so requestLog() needs no
 * running process.
 */
#include "support/DevStackProcess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

DevStackProcess::DevStackProcess()
{
    // Keeps standard error out of the lines parsed as origin and answers, and leaves it for
    // errors().
    process.setProcessChannelMode(QProcess::SeparateChannels);
}

DevStackProcess::~DevStackProcess()
{
    stop();
}

QByteArray DevStackProcess::config(const QStringList &nodes)
{
    return "{\"accounts\":[{\"username\":\"player\",\"password\":\"secret\",\"subscription\":"
           "{\"name\":\"monthly\",\"status\":\"active\",\"used_bytes\":1000,\"quota_bytes\":"
           "5000000000}}],\"bytesPerRenewal\":4096,\"regions\":[{\"name\":\"r\",\"nodes\":[" +
           nodes.join(QLatin1Char(',')).toUtf8() + "]}]}";
}

bool DevStackProcess::start(const QByteArray &configuration, const QStringList &arguments)
{
    QFile file(folder.filePath(QStringLiteral("devstack.json")));
    if (!file.open(QIODevice::WriteOnly) || file.write(configuration) != configuration.size())
        return false;
    file.close();
    process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tovrin-devstack"),
                  QStringList{QStringLiteral("--config"), file.fileName(), QStringLiteral("--log"),
                              folder.filePath(QStringLiteral("requests.log"))} +
                      arguments);
    if (!process.waitForStarted())
        return false;
    const QDeadlineTimer deadline(10000);
    // Ends at the first complete line, after ten seconds, or when the process exits, so a refused
    // configuration fails without the full wait.
    while (!output.contains('\n') && !deadline.hasExpired() &&
           process.state() == QProcess::Running) {
        process.waitForReadyRead(100);
        output += process.readAllStandardOutput();
    }
    if (!output.contains('\n'))
        return false;
    m_origin = QString::fromUtf8(output.left(output.indexOf('\n')));
    output.remove(0, output.indexOf('\n') + 1);
    return m_origin.startsWith(QLatin1String("http://127.0.0.1:"));
}

QString DevStackProcess::errors()
{
    return QString::fromUtf8(process.readAllStandardError());
}

int DevStackProcess::waitForExit()
{
    process.waitForFinished(10000);
    // A crash and a process still running after ten seconds both give -1.
    return process.state() == QProcess::NotRunning && process.exitStatus() == QProcess::NormalExit
               ? process.exitCode()
               : -1;
}

QString DevStackProcess::command(const QString &line)
{
    process.write(line.toUtf8() + '\n');
    const QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        output += process.readAllStandardOutput();
        // Only complete lines are taken; a partial one stays in the buffer until the rest arrives.
        while (output.contains('\n')) {
            const QString answer = QString::fromUtf8(output.left(output.indexOf('\n')));
            output.remove(0, output.indexOf('\n') + 1);
            // The account list printed at start is not an answer.
            if (!answer.startsWith(QLatin1String("account: ")))
                return answer;
        }
        process.waitForReadyRead(100);
    }
    // No answer within five seconds gives a null string.
    return {};
}

QStringList DevStackProcess::requestLog() const
{
    QFile file(folder.filePath(QStringLiteral("requests.log")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

int DevStackProcess::openDescriptors() const
{
    // Entries for sockets and pipes are links without an existing target, which QDir lists only
    // with the System filter.
    return int(QDir(QStringLiteral("/proc/%1/fd").arg(process.processId()))
                   .entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)
                   .size());
}

void DevStackProcess::stop()
{
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(3000);
    }
}
