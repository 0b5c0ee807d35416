#include "app/FixedWindowFrame.h"

FixedWindowFrame::FixedWindowFrame(QWindow *window, quintptr nativeHandle)
    : window(window), handle(nativeHandle)
{}

bool FixedWindowFrame::nativeEventFilter(const QByteArray &, void *, qintptr *)
{
    return false;
}
