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
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickStyle>
#include <QWindow>

int main(int argc, char *argv[])
{
    platform::useCompactHeap();
    const QStringList arguments = Startup::commandLine(argc, argv);
    int toolkitArguments = Startup::toolkitArgumentCount(arguments);
    QGuiApplication app(toolkitArguments, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Tovrin"));
    QCoreApplication::setApplicationName(QStringLiteral("Tovrin"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(Startup::appVersion));

    DesktopLink link;
    if (!link.start(arguments))
        return 0;

    QQuickStyle::setStyle(QStringLiteral("Basic"));

    ClientProvider provider;
    AccountSession account;
    Startup::connectClient(provider, account);

    QQmlApplicationEngine engine;
    Startup::useOwnFileDialog(engine);
    // The engine's loader thread reads and links the window's QML files while this thread
    // sets up the rest; the load below then finds them ready or waits for the remainder.
    const QUrl mainUrl(QStringLiteral("qrc:/qml/Main.qml"));
    const QQmlComponent preload(&engine, mainUrl, QQmlComponent::Asynchronous);
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/qml/icons/tovrin-mark.png")));
    Startup::loadFonts(QCoreApplication::applicationDirPath() + QStringLiteral("/fonts/"));
    AccessibleItems::install();
    Startup::publish(*engine.rootContext(), provider, account);
    engine.load(mainUrl);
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
