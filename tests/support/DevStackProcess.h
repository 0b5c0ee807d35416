#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The development stack (bin/tovrin-devstack) as a child process of a test, started with a
// configuration of the test's own on a free port, with a request log. Stopped (killed) by the
// destructor.
//
//     DevStackProcess stack;
//     QVERIFY2(stack.start(DevStackProcess::config({...nodes...})), qPrintable(stack.errors()));
//     qputenv("TOVRIN_API_ORIGIN", stack.origin().toUtf8());
class DevStackProcess
{
public:
    DevStackProcess();
    ~DevStackProcess();

    // A configuration with the account "player" / "secret" and these nodes, all in one region
    // "r". Each node is a JSON object text such as {"id":"n2","name":"n2","delayMs":2}.
    static QByteArray config(const QStringList &nodes);

    // Writes the configuration, starts the stack (with these further arguments) and waits for
    // its origin line. False when it did not start (errors() then holds its standard error).
    bool start(const QByteArray &configuration, const QStringList &arguments = {});
    QString origin() const { return m_origin; }
    QString errors();
    // The exit code once the process has ended by itself (for refused configurations).
    int waitForExit();
    // Sends one command line ("silence n2") and returns the stack's answer line.
    QString command(const QString &line);
    // The request log: one "<time> <method> <path> <status>" line per request.
    QStringList requestLog() const;
    // The descriptors the stack holds open (Linux).
    int openDescriptors() const;
    void stop();

private:
    QTemporaryDir folder;
    QProcess process;
    QString m_origin;
    QByteArray output;
};
