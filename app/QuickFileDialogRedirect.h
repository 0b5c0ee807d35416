#pragma once

#include <QQmlAbstractUrlInterceptor>

// Where Qt Quick loads its own file dialog (the one it shows when the desktop offers none),
// the client's FallbackFileDialog is loaded instead: the window's colours, right to left,
// Persian captions. Every other URL passes unchanged, and a desktop's own dialog (an XDG
// portal, a platform theme) is still used where the session has one.
class QuickFileDialogRedirect : public QQmlAbstractUrlInterceptor
{
public:
    QUrl intercept(const QUrl &url, DataType type) override;
};
