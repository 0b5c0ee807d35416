#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Drives the stand-in tunnel engine (tests/support/standin-tunnel.cpp, built as
// tovrin-tunnel in the folder standin/ beside the tests) from a test: gives it a script and reads
// what each of its runs recorded. The stand-in finds both through the environment, which every
// engine that the provider starts inherits; one instance per test function at a time.
class StandinEngine
{
public:
    StandinEngine();
    ~StandinEngine();

    // The folder that holds the stand-in under the engine's file name: give it to
    // ClientProvider::setProgramFolder. (bin/ itself holds the development engine.)
    static QString programFolder();

    // The script every following engine start runs (commands in standin-tunnel.cpp).
    void setScript(const QStringList &lines);

    // Runs are counted from 1 in start order.
    int runCount() const;
    QByteArray startLine(int run) const;
    QStringList arguments(int run) const;
    qint64 pid(int run) const;
    bool inputClosed(int run) const;
    // What the client wrote after the start line; known once the input is closed.
    QByteArray laterInput(int run) const;

    // Kills that run's engine at once, as a crash would; false when it could not be signalled.
    bool kill(int run) const;

    // Whether a process with this id still exists (not yet reaped counts as existing).
    static bool processExists(qint64 pid);

    // The script command that prints the status line of a tunnel that is up.
    static QString printConnected(int rtt, double lossPercent);

private:
    QString runFile(int run, const QString &name) const;

    QTemporaryDir folder;
};
