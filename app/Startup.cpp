/*
 * Takes the program from raw arguments to a wired, visible window, one free function per step,
 * each working on the objects it is handed. Order matters: publish() reads the default font that
 * loadFonts() sets, and mainWindow() finds a window only after the engine has loaded its root.
 * That window then goes to roundCorners() and connectWindow(), whose handlers call bringForward().
 */
#include "app/Startup.h"

#include "account/AccountSession.h"
#include "app/DesktopLink.h"
#include "app/MemoryRelease.h"
#include "app/PersianFormat.h"
#include "app/QuickFileDialogRedirect.h"
#include "provider/ClientProvider.h"

#include <algorithm>

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainterPath>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QRegion>
#include <QWindow>

namespace Startup {

QStringList commandLine(int argc, char *argv[])
{
    // This copy keeps the arguments that toolkitArgumentCount() hides from the application object,
    // so DesktopLink::start() can still read the link.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

int toolkitArgumentCount(const QStringList &arguments)
{
    // The link may stand anywhere after the program's name and in any letter case: "tovrin
    // -platform x TOVRIN:y" gives 1, while "tovrin -platform x" gives 3.
    const QStringList given = arguments.mid(1);
    const bool holdsLink = std::any_of(given.begin(), given.end(), [](const QString &argument) {
        return argument.startsWith(QLatin1String("tovrin:"), Qt::CaseInsensitive);
    });
    return holdsLink ? 1 : int(arguments.size());
}

void loadFonts(const QString &folder)
{
    // IRANSansX when it is there; else Noto Sans Arabic UI, the free face the Windows build
    // ships (IRANSansX's licence does not let it be shipped).
    static const QStringList faces{QStringLiteral("IRANSansX"), QStringLiteral("NotoSansArabicUI")};
    for (const QString &face : faces) {
        const int regular =
            QFontDatabase::addApplicationFont(folder + face + QStringLiteral("-Regular.ttf"));
        // A file that cannot be loaded gives the id -1, whose family list is empty, so the next
        // face is tried.
        const QStringList families = QFontDatabase::applicationFontFamilies(regular);
        if (families.isEmpty())
            continue;
        // The result is not checked: without a bold file the regular family is still set.
        QFontDatabase::addApplicationFont(folder + face + QStringLiteral("-Bold.ttf"));
        QGuiApplication::setFont(QFont(families.first()));
        return;
    }
}

void connectClient(ClientProvider &provider, AccountSession &account)
{
    QObject::connect(&provider, &ClientProvider::requestServers, &account,
                     &AccountSession::fetchGameServers);
    QObject::connect(&provider, &ClientProvider::requestProfile, &account,
                     &AccountSession::fetchGameProfile);
    QObject::connect(&account, &AccountSession::gameServersReceived, &provider,
                     &ClientProvider::receiveServers);
    QObject::connect(&account, &AccountSession::gameProfileReceived, &provider,
                     &ClientProvider::receiveProfile);
    QObject::connect(&account, &AccountSession::renewalUnanswered, &provider,
                     &ClientProvider::receiveUnansweredRenewal);
    // The signal carries only the flag, so the name is read from the account at the moment it
    // fires.
    QObject::connect(&account, &AccountSession::authenticationChanged, &provider,
                     [&provider, &account](bool signedIn) {
                         provider.setAccount(signedIn, account.username());
                     });
}

void publish(QQmlContext &context, ClientProvider &provider, AccountSession &account)
{
    context.setContextProperty(QStringLiteral("uiFontFamily"), QGuiApplication::font().family());
    // The context does not own the provider or the account, so both must outlive the engine; the
    // two objects created below are its children.
    context.setContextProperty(QStringLiteral("provider"), &provider);
    context.setContextProperty(QStringLiteral("accountSession"), &account);
    context.setContextProperty(QStringLiteral("appVersion"),
                               QCoreApplication::applicationVersion());
    context.setContextProperty(QStringLiteral("persian"), new PersianFormat(&context));
    context.setContextProperty(QStringLiteral("memoryRelease"), new MemoryRelease(&context));
}

void useOwnFileDialog(QQmlEngine &engine)
{
    // Static because the engine keeps the pointer without owning it.
    static QuickFileDialogRedirect redirect;
    engine.addUrlInterceptor(&redirect);
    // The dialog is loaded under the toolkit's address, so it imports the interface's folders
    // as modules (qml.components, qml.theme) from the resources' root.
    engine.addImportPath(QStringLiteral("qrc:/"));
}

QWindow *mainWindow(const QQmlApplicationEngine &engine)
{
    const QList<QObject *> roots = engine.rootObjects();
    // A load that failed leaves the list empty.
    auto *window = roots.isEmpty() ? nullptr : qobject_cast<QWindow *>(roots.first());
    return window && window->handle() ? window : nullptr;
}

void roundCorners(QWindow &window)
{
    // In the window's own units, not a percentage of its size. The outline fits the size the
    // window has now, so a later resize would need a new call.
    constexpr qreal radius = 14;
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, window.width(), window.height()), radius, radius,
                        Qt::AbsoluteSize);
    const QPolygon outline = path.toFillPolygon(QTransform()).toPolygon();
    window.setMask(QRegion(outline, Qt::OddEvenFill));
}

void bringForward(QWindow &window)
{
    if (window.visibility() == QWindow::Minimized)
        window.showNormal();
    window.raise();
    window.requestActivate();
}

void connectWindow(QWindow &window, DesktopLink &link, AccountSession &account)
{
    // DesktopLink::start() emits a first launch id from a zero timer, so this connection must
    // exist before the event loop runs or that login is lost.
    QObject::connect(&link, &DesktopLink::activated, &account,
                     [&window, &account](const QString &launchId) {
                         bringForward(window);
                         if (!launchId.isEmpty())
                             account.beginBrowserLogin(launchId, false);
                     });
    QObject::connect(&account, &AccountSession::authenticationChanged, qApp,
                     [&window](bool signedIn) {
                         if (signedIn)
                             bringForward(window);
                     });
}

} // namespace Startup
