// tovrin-devstack: the account service, its web pages and WireGuard nodes on this machine,
// for developing and testing the client without the real service.
//
//   tovrin-devstack [--config FILE] [--port N] [--log FILE] [--idle-ms MS]
//
// The first line on standard output is the origin to give the client as TOVRIN_API_ORIGIN;
// the demo accounts follow. Standard input takes "silence <id>" and "restore <id>" to cut a
// node or route and bring it back, and "outage <ms>" to make the account API answer 503 for
// that many milliseconds, and "handshakes <node>" for the number of handshakes a node has
// answered; each command is answered with one line.

#include "DevStack.h"
#include "LimitedTcpServer.h"
#include "StackConfig.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

namespace {

void printLine(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Reads commands on a thread of its own (a console read blocks on every platform) and hands
// each line to the stack on the main thread. The end of the input ends only the reading.
void readCommands(DevStack &stack)
{
    std::thread([&stack] {
        std::string line;
        while (std::getline(std::cin, line)) {
            const QString text = QString::fromStdString(line);
            QMetaObject::invokeMethod(
                &stack, [&stack, text] { printLine(stack.command(text)); }, Qt::QueuedConnection);
        }
    }).detach();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tovrin-devstack"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The Tovrin account service and WireGuard nodes, for development."));
    parser.addHelpOption();
    const QCommandLineOption configOption(
        QStringLiteral("config"), QStringLiteral("The configuration file."), QStringLiteral("file"),
        QStringLiteral(TOVRIN_DEVSTACK_DEFAULT_CONFIG));
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("The HTTP port (0: the configuration's)."),
                                        QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption logOption(QStringLiteral("log"),
                                       QStringLiteral("Append one line per request to this file."),
                                       QStringLiteral("file"));
    const QCommandLineOption idleOption(
        QStringLiteral("idle-ms"),
        QStringLiteral("Close an HTTP connection idle this long (milliseconds)."),
        QStringLiteral("ms"), QString::number(LimitedTcpServer::defaultIdleMs));
    parser.addOptions({configOption, portOption, logOption, idleOption});
    parser.process(app);

    bool portOk = false;
    const int port = parser.value(portOption).toInt(&portOk);
    if (!portOk || port < 0 || port > 65535) {
        std::fprintf(stderr, "tovrin-devstack: --port must be a number from 0 to 65535\n");
        return 2;
    }

    bool idleOk = false;
    const int idleMs = parser.value(idleOption).toInt(&idleOk);
    if (!idleOk || idleMs <= 0) {
        std::fprintf(stderr, "tovrin-devstack: --idle-ms must be a positive number\n");
        return 2;
    }

    StackConfig config;
    const QString configPath = parser.value(configOption);
    if (const QString fault = StackConfig::load(configPath, config); !fault.isEmpty()) {
        std::fprintf(stderr, "tovrin-devstack: %s\n", qPrintable(fault));
        return 2;
    }

    DevStack stack(config);
    if (const QString failure = stack.start(port, parser.value(logOption), idleMs);
        !failure.isEmpty()) {
        std::fprintf(stderr, "tovrin-devstack: %s\n", qPrintable(failure));
        return 1;
    }
    printLine(stack.origin());
    for (const StackConfig::Account &account : std::as_const(config.accounts))
        printLine(QStringLiteral("account: %1 / %2").arg(account.username, account.password));
    readCommands(stack);
    return app.exec();
}
