/*
 * Talks to the engine processes through files in one temporary folder. The constructor publishes
 * the folder and script path in the environment, so it must run before an engine starts. Each run
 * then has a subfolder "run-N", from which the getters read anew on every call.
 */
#include "support/StandinEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <csignal>

namespace {

QByteArray readAll(const QString &path)
{
    // A missing file reads as empty, so callers cannot tell "not written yet" from "written
    // empty".
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

StandinEngine::StandinEngine()
{
    qputenv("TOVRIN_STANDIN_DIR", QFile::encodeName(folder.path()));
    qputenv("TOVRIN_STANDIN_SCRIPT", QFile::encodeName(folder.filePath(QStringLiteral("script"))));
    // Creates an empty script, so the path named above exists even if the test sets none.
    setScript({});
}

StandinEngine::~StandinEngine()
{
    qunsetenv("TOVRIN_STANDIN_DIR");
    qunsetenv("TOVRIN_STANDIN_SCRIPT");
}

QString StandinEngine::programFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/standin");
}

void StandinEngine::setScript(const QStringList &lines)
{
    QFile script(folder.filePath(QStringLiteral("script")));
    script.open(QIODevice::WriteOnly | QIODevice::Truncate);
    for (const QString &line : lines)
        script.write(line.toUtf8() + '\n');
}

int StandinEngine::runCount() const
{
    return int(QDir(folder.path()).entryList({QStringLiteral("run-*")}, QDir::Dirs).size());
}

QString StandinEngine::runFile(int run, const QString &name) const
{
    return folder.filePath(QStringLiteral("run-%1/%2").arg(run).arg(name));
}

QByteArray StandinEngine::startLine(int run) const
{
    return readAll(runFile(run, QStringLiteral("start-line")));
}

QStringList StandinEngine::arguments(int run) const
{
    // Arguments are stored one per line, so an empty argument is lost here.
    return QString::fromUtf8(readAll(runFile(run, QStringLiteral("arguments"))))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

qint64 StandinEngine::pid(int run) const
{
    return readAll(runFile(run, QStringLiteral("pid"))).toLongLong();
}

bool StandinEngine::inputClosed(int run) const
{
    return QFile::exists(runFile(run, QStringLiteral("stdin-closed")));
}

QByteArray StandinEngine::laterInput(int run) const
{
    return readAll(runFile(run, QStringLiteral("later-input")));
}

bool StandinEngine::kill(int run) const
{
    // A missing or unreadable pid file gives 0, which must not reach kill(): there 0 means the
    // caller's whole process group.
    const qint64 runPid = pid(run);
    return runPid > 0 && ::kill(pid_t(runPid), SIGKILL) == 0;
}

bool StandinEngine::processExists(qint64 pid)
{
    // Signal 0 delivers nothing and just checks whether the process could be signalled.
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

QString StandinEngine::printConnected(int rtt, double lossPercent)
{
    return QStringLiteral("print {\"connected\":true,\"rtt\":%1,\"lossPercent\":%2}")
        .arg(rtt)
        .arg(lossPercent);
}
