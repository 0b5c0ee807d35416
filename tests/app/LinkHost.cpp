// A small program that runs DesktopLink as the client does and reports on standard output:
// "running" once it runs as the one copy, then "activated <launch id>" for every activation.
// It ends when its standard input closes. LINK_HOST_CHANNEL_TIMEOUT_MS, when set, is how long
// a channel peer may stay connected.
#include "app/DesktopLink.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

namespace {

void report(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Tovrin"));
    QCoreApplication::setApplicationName(QStringLiteral("Tovrin"));

    DesktopLink link;
    if (const int timeout = qEnvironmentVariableIntValue("LINK_HOST_CHANNEL_TIMEOUT_MS"))
        link.setChannelTimeout(timeout);
    if (!link.start(QCoreApplication::arguments()))
        return 0;
    QObject::connect(&link, &DesktopLink::activated,
                     [](const QString &launchId) { report("activated " + launchId.toLatin1()); });

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&input] {
        char buffer[64];
        if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
        }
    });
    report("running");
    return QCoreApplication::exec();
}
