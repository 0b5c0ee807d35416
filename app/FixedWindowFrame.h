#pragma once

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QWindow>

// Native event filter of the fixed frameless main window.
class FixedWindowFrame : public QAbstractNativeEventFilter
{
public:
    FixedWindowFrame(QWindow *window, quintptr nativeHandle);

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    QPointer<QWindow> window;
    quintptr handle;
};
