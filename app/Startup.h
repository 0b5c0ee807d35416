#pragma once

#include <QString>
#include <QStringList>

class AccountSession;
class ClientProvider;
class DesktopLink;
class QQmlApplicationEngine;
class QQmlContext;
class QQmlEngine;
class QWindow;

// The steps of start-up that main() runs in order, kept apart so that tests can run them too.
namespace Startup {

// The project version of the root CMakeLists.txt.
inline constexpr char appVersion[] = TOVRIN_VERSION;

// The program's arguments as given, read before the application object exists.
QStringList commandLine(int argc, char *argv[]);

// How many of the arguments the application object may see: only the program's name when
// any argument is a link of the client's scheme, so that a crafted link cannot bring Qt's own
// options (-platformpluginpath, -platform, -plugin, ...) in beside it; all of them otherwise.
int toolkitArgumentCount(const QStringList &arguments);

// Registers the IRANSansX fonts of the given folder and makes the regular face the
// application's default font. Missing or unreadable files leave the system default.
void loadFonts(const QString &folder);

// The five connections between the provider and the account client.
void connectClient(ClientProvider &provider, AccountSession &account);

// The context properties the user interface relies on, "persian" (a PersianFormat owned by
// the context) among them.
void publish(QQmlContext &context, ClientProvider &provider, AccountSession &account);

// Has the engine load the client's own Qt Quick file dialog in place of the toolkit's.
void useOwnFileDialog(QQmlEngine &engine);

// The first root object of the engine when it is a window that the platform has created (the
// main window shows itself at once; a display that has gone away leaves it without a native
// window), otherwise null.
QWindow *mainWindow(const QQmlApplicationEngine &engine);

// Clips the window to its rounded corners.
void roundCorners(QWindow &window);

// The two connections that need the window: link activations and sign-ins bring it forward.
void connectWindow(QWindow &window, DesktopLink &link, AccountSession &account);

// Shows a minimised window normally, raises it and asks for activation.
void bringForward(QWindow &window);

} // namespace Startup
