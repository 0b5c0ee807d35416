/*
 * Runs the client from its arguments to the event loop, ending early with 0 when
 * DesktopLink::start() returns false and with 1 when no main window appears. The long-lived
 * objects sit on main()'s stack and are destroyed in reverse order, so the engine goes before the
 * account and provider its pages use. The window is shaped and connected only after the engine has
 * loaded it.
 */
#include "account/AccountSession.h"
#include "app/AccessibleItems.h"
#include "app/DesktopLink.h"
#include "app/FixedWindowFrame.h"
#include "app/Startup.h"
#include "platform/HeapMemory.h"
#include "platform/WindowTheme.h"
#include "provider/ClientProvider.h"

#include <QGuiApplication>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickStyle>
#include <QWindow>

int main(int argc, char *argv[])
{
    platform::useCompactHeap();
    const QStringList arguments = Startup::commandLine(argc, argv);
    // QGuiApplication keeps a reference to this count, so it must be a variable that lives as long
    // as the application object.
    int toolkitArguments = Startup::toolkitArgumentCount(arguments);
    QGuiApplication app(toolkitArguments, argv);
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/qml/icons/tovrin-mark.png")));
    // Set before DesktopLink is made, because its lock path lies in a folder derived from these
    // names.
    QCoreApplication::setOrganizationName(QStringLiteral("Tovrin"));
    QCoreApplication::setApplicationName(QStringLiteral("Tovrin"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(Startup::appVersion));

    DesktopLink link;
    if (!link.start(arguments))
        return 0;

    Startup::loadFonts(QCoreApplication::applicationDirPath() + QStringLiteral("/fonts/"));
    // The style must be chosen before any QML that imports Qt Quick Controls is loaded.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    AccessibleItems::install();

    ClientProvider provider;
    AccountSession account;
    Startup::connectClient(provider, account);

    QQmlApplicationEngine engine;
    Startup::publish(*engine.rootContext(), provider, account);
    Startup::useOwnFileDialog(engine);
    engine.load(QUrl(QStringLiteral("qrc:/qml/Main.qml")));
    QWindow *window = Startup::mainWindow(engine);
    if (!window) {
        qCritical("Tovrin: the main window could not be shown.");
        return 1;
    }

    Startup::roundCorners(*window);
    Startup::connectWindow(*window, link, account);

    FixedWindowFrame frame(window, window->winId());
    app.installNativeEventFilter(&frame);
    platform::useDarkWindowFrame(window->winId());

    return QGuiApplication::exec();
}
