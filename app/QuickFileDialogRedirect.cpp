/*
 * Swaps a single QML file for another as the engine resolves it, by comparing the type and whole
 * URL.
 */
#include "app/QuickFileDialogRedirect.h"

QUrl QuickFileDialogRedirect::intercept(const QUrl &url, DataType type)
{
    static const QUrl toolkitDialog(
        QStringLiteral("qrc:/qt-project.org/imports/QtQuick/Dialogs/quickimpl/qml/FileDialog.qml"));
    static const QUrl ownDialog(QStringLiteral("qrc:/qml/dialogs/FallbackFileDialog.qml"));
    return type == QmlFile && url == toolkitDialog ? ownDialog : url;
}
