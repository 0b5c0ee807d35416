/*
 * Runs the application's real QML window inside a test and gives the tests the means to search it,
 * click in it and read the warnings it printed. The constructor makes the provider and the account
 * client and connects them; load() then builds an engine around them, so the C++ objects outlive a
 * reload of the interface. Searches start from the window found by the last load(), and find
 * nothing before it. Warnings go into one list at file scope, which a WarningLog clears and reads.
 */
#include "QmlHarness.h"

#include "app/Startup.h"

#include <QQmlContext>
#include <QQuickStyle>
#include <QTest>

namespace {

// A Qt message handler is a plain function without user data, so what it needs has to live at file
// scope and is shared by all WarningLog objects.
QStringList collected;
QtMessageHandler previousHandler = nullptr;

void collectWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Noise of the headless test machine, not of the interface.
    const bool environment = message.startsWith(QLatin1String("QStandardPaths:"));
    // Debug and info messages are left out, so a console.log in QML does not fail a test.
    if ((type == QtWarningMsg || type == QtCriticalMsg) && !environment)
        collected.append(message);
    previousHandler(type, context, message);
}

} // namespace

QList<QObject *> QmlHarness::sceneChildren(QObject *object)
{
    // An item's QObject parent and visual parent can differ, so both lists are needed. An item
    // with the same object as both parents is listed twice, which does no harm to a search that
    // stops at the first match.
    QList<QObject *> children = object->children();
    if (auto *item = qobject_cast<QQuickItem *>(object))
        for (QQuickItem *child : item->childItems())
            children.append(child);
    if (auto *window = qobject_cast<QQuickWindow *>(object))
        children.append(window->contentItem());
    return children;
}

QObject *QmlHarness::findNamed(QObject *root, const QString &objectName)
{
    if (!root)
        return nullptr;
    if (root->objectName() == objectName)
        return root;
    // Depth first, and the first match wins: an object name used twice gives whichever comes first
    // in the tree.
    for (QObject *child : sceneChildren(root))
        if (QObject *found = findNamed(child, objectName))
            return found;
    return nullptr;
}

void QmlHarness::useControlsStyle()
{
    // The style can be chosen only once, before the first QML file that uses the controls.
    static const bool chosen = [] {
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        return true;
    }();
    Q_UNUSED(chosen);
}

WarningLog::WarningLog()
{
    collected.clear();
    previousHandler = qInstallMessageHandler(collectWarnings);
}

WarningLog::~WarningLog()
{
    qInstallMessageHandler(previousHandler);
}

QStringList WarningLog::warnings() const
{
    return collected;
}

void WarningLog::clear()
{
    collected.clear();
}

QmlHarness::QmlHarness(const QString &origin)
{
    useControlsStyle();
    // Set before the provider and the account client are made, so that it is in place during their
    // construction. The service is a member and already exists here.
    qputenv("TOVRIN_API_ORIGIN", (origin.isEmpty() ? service.origin() : origin).toUtf8());
    provider = std::make_unique<ClientProvider>();
    account = std::make_unique<AccountSession>();
    Startup::connectClient(*provider, *account);
}

QmlHarness::~QmlHarness()
{
    // The QML objects refer to the provider and the account client through context properties, so
    // the engine has to go before both.
    engine.reset();
    account.reset();
    provider.reset();
}

bool QmlHarness::start()
{
    return load() && QTest::qWaitForWindowExposed(m_window);
}

bool QmlHarness::load()
{
    // The old window dies with its engine, so the pointer is dropped first and stays null if the
    // new load fails.
    m_window = nullptr;
    engine.reset();
    engine = std::make_unique<QQmlApplicationEngine>();
    // Bindings are evaluated while Main.qml loads, so the context properties have to be there
    // beforehand.
    Startup::publish(*engine->rootContext(), *provider, *account);
    Startup::useOwnFileDialog(*engine);
    engine->load(QUrl(QStringLiteral("qrc:/qml/Main.qml")));
    m_window = qobject_cast<QQuickWindow *>(Startup::mainWindow(*engine));
    return m_window;
}

QObject *QmlHarness::find(const QString &objectName) const
{
    return findNamed(m_window, objectName);
}

QQuickItem *QmlHarness::item(const QString &objectName) const
{
    return qobject_cast<QQuickItem *>(find(objectName));
}

bool QmlHarness::toastShown() const
{
    const QObject *toast = find(QStringLiteral("toast"));
    return toast && toast->property("visible").toBool();
}

QString QmlHarness::toastMessage() const
{
    const QObject *toast = find(QStringLiteral("toast"));
    return toast ? toast->property("message").toString() : QString();
}

void QmlHarness::click(QQuickItem *item)
{
    // The mouse event takes window coordinates: the middle of a 100 by 40 item is (50, 20) in the
    // item and is mapped from there.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

QObject *QmlHarness::openFileDialog(const QString &opener, const QString &dialog, const QUrl &file)
{
    const auto shows = [this, &dialog](bool shown) {
        // The dialog is looked up again on each poll because it may not exist until the click has
        // been handled.
        return QTest::qWaitFor([&] {
            const QObject *made = find(dialog);
            return made && made->property("visible").toBool() == shown;
        });
    };
    if (!find(dialog)) {
        click(item(opener));
        if (!shows(true))
            return nullptr;
        QMetaObject::invokeMethod(find(dialog), "reject");
        if (!shows(false))
            return nullptr;
    }
    QObject *made = find(dialog);
    made->setProperty("currentFolder",
                      file.adjusted(QUrl::RemoveFilename | QUrl::StripTrailingSlash));
    made->setProperty("selectedFile", file);
    click(item(opener));
    return shows(true) ? made : nullptr;
}

bool QmlHarness::signIn()
{
    // The fake service must be ready to accept before the request goes out.
    service.acceptSignIn();
    account->signIn(QStringLiteral("player"), QStringLiteral("secret"));
    return QTest::qWaitFor([this] { return account->authenticated() && item("mainLayout"); }, 5000);
}
