#include "app/FixedWindowFrame.h"

#include "platform/WindowMessage.h"

#include <QTimer>

namespace {

constexpr quint32 dpiChanged = 0x02E0;    // WM_DPICHANGED
constexpr quint32 systemCommand = 0x0112; // WM_SYSCOMMAND
constexpr quintptr commandMask = 0xFFF0;  // the low four bits carry the command's details
constexpr quintptr maximise = 0xF030;     // SC_MAXIMIZE
constexpr quintptr resize = 0xF000;       // SC_SIZE

} // namespace

FixedWindowFrame::FixedWindowFrame(QWindow *window, WId windowHandle)
    : window(window), windowHandle(windowHandle)
{}

bool FixedWindowFrame::nativeEventFilter(const QByteArray &eventType, void *message,
                                         qintptr *result)
{
    if (eventType != "windows_generic_MSG")
        return false;
    platform::WindowMessage windowMessage;
    if (!platform::readWindowMessage(message, windowMessage) ||
        windowMessage.window != windowHandle)
        return false;
    return filterWindowMessage(windowMessage.message, windowMessage.wParam, result);
}

bool FixedWindowFrame::filterWindowMessage(quint32 message, quintptr wParam, qintptr *result)
{
    if (message == dpiChanged) {
        restoreOutlineLater();
        return false;
    }
    if (message != systemCommand)
        return false;
    const quintptr command = wParam & commandMask;
    if (command != maximise && command != resize)
        return false;
    if (result)
        *result = 0;
    return true;
}

// The system rescales the window while it handles the message; the outline is set again once
// that is done.
void FixedWindowFrame::restoreOutlineLater()
{
    if (!window)
        return;
    QTimer::singleShot(0, window, [target = window] { target->setMask(target->mask()); });
}
