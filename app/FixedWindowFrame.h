#pragma once

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QWindow>

// Application-wide native event filter of the fixed frameless main window: it swallows the
// system commands that would maximise or resize the window and re-applies the window's
// rounded outline after a display-scale change. Where the system sends no Windows messages
// it lets every event pass. The base class removes the filter from the application when it
// is destroyed.
class FixedWindowFrame : public QAbstractNativeEventFilter
{
public:
    FixedWindowFrame(QWindow *window, WId windowHandle);

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

    // Handles one message of the main window; true when it is consumed.
    bool filterWindowMessage(quint32 message, quintptr wParam, qintptr *result);

private:
    void restoreOutlineLater();

    QPointer<QWindow> window;
    WId windowHandle;
};
