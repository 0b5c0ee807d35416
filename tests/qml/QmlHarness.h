#pragma once

#include "account/AccountSession.h"
#include "provider/ClientProvider.h"
#include "support/FakeAccountService.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>

#include <memory>

// Collects every warning printed while it exists (QML binding and type errors, missing
// files, canvas font errors), so that a test can fail on it.
class WarningLog
{
public:
    WarningLog();
    ~WarningLog();
    WarningLog(const WarningLog &) = delete;
    WarningLog &operator=(const WarningLog &) = delete;

    QStringList warnings() const;
    void clear();
};

// Runs the real interface the way start-up does: a FakeAccountService, the real
// ClientProvider and AccountSession wired together, and Main.qml loaded into an engine with
// the four context properties. Every warning printed meanwhile (QML binding errors, type
// errors, missing files) is collected so that a test can fail on it.
class QmlHarness
{
public:
    // The account client talks to the fake service, or to `origin` when one is given (a
    // development stack's, for instance).
    explicit QmlHarness(const QString &origin = QString());
    ~QmlHarness();

    // Loads Main.qml into a new engine (dropping the old one) and waits until the window
    // is exposed. Returns false when the window does not come up.
    bool start();
    // Loads Main.qml the same way but returns at once, before the window has drawn a frame.
    bool load();

    QQuickWindow *window() const { return m_window; }
    // The object with this object name anywhere in the window (popups and loaded pages
    // included); null when there is none.
    QObject *find(const QString &objectName) const;
    QQuickItem *item(const QString &objectName) const;

    // The window's toast, made with its first notice: whether it shows, and its message
    // (empty before the first notice).
    bool toastShown() const;
    QString toastMessage() const;

    // A left click in the middle of the item.
    void click(QQuickItem *item);
    // Opens the file dialog `dialog` with a click on `opener`, showing the folder of `file` with
    // `file` selected, and returns it (null when it does not open). A page makes its file
    // dialogs on first use: a dialog that does not exist yet is made by a first click and
    // cancelled, since a file set on a dialog that shows does not reach what it shows.
    QObject *openFileDialog(const QString &opener, const QString &dialog, const QUrl &file);
    // Signs in through the account client against the fake service and waits until the
    // window shows the main layout.
    bool signIn();

    QStringList warnings() const { return log.warnings(); }

    // Selects the controls style that start-up selects; every test calls it before loading
    // QML.
    static void useControlsStyle();
    // The object children of an object, plus its visual children (and a window's content
    // item).
    static QList<QObject *> sceneChildren(QObject *object);
    // Finds an object by name below root, following both object and visual children.
    static QObject *findNamed(QObject *root, const QString &objectName);

    WarningLog log;
    FakeAccountService service;
    std::unique_ptr<ClientProvider> provider;
    std::unique_ptr<AccountSession> account;
    std::unique_ptr<QQmlApplicationEngine> engine;

private:
    QQuickWindow *m_window = nullptr;
};
