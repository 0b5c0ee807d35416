/*
 * Finds a window and talks to it through one X connection, which open() must set up before any
 * other call. findWindow() then picks the window that grabbing, pointer moves and pings act on.
 * Xlib reports errors apart from the call that caused them, so code that must notice a vanished
 * window clears lastXError, makes a request that waits for the server and then reads it again.
 * Pictures come through a shared memory segment kept between grabs, or through the connection once
 * sharing has failed. Input goes out as XTest events that are flushed but not waited for.
 */
#include "WindowDriver.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>

#include <poll.h>
#include <sys/shm.h>

#include <thread>

namespace {

// A window can go away between two requests about it (the client's short-lived start-up
// windows do): the request's error is noted and the caller sees it fail.
int lastXError = 0;
// Xlib's default handler ends the program on a protocol error; this one lets it go on. Xlib
// ignores the returned value.
int noteXError(Display *, XErrorEvent *event)
{
    lastXError = event->error_code;
    return 0;
}

// Reads at most 1024 units of four bytes, so a value is cut after 4096 bytes. A missing property
// or a failed request gives an empty array.
QByteArray property(Display *display, Window window, Atom name)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(display, window, name, 0, 1024, False, AnyPropertyType, &type, &format,
                           &count, &remaining, &data) != Success ||
        !data)
        return {};
    // The count is in items, which are bytes only in format 8; values of other formats are treated
    // as empty.
    QByteArray value(reinterpret_cast<const char *>(data), format == 8 ? int(count) : 0);
    XFree(data);
    return value;
}

// The usual 24-bit true-colour visual, 32 bits a pixel in the host's order, is Qt's RGB32.
bool isRgb32(const XImage &image)
{
    return image.bits_per_pixel == 32 && image.red_mask == 0xff0000 && image.green_mask == 0xff00 &&
           image.blue_mask == 0xff &&
           image.byte_order ==
               (QSysInfo::ByteOrder == QSysInfo::LittleEndian ? LSBFirst : MSBFirst);
}

QImage copyOf(const XImage &image)
{
    // The inner QImage only borrows the pixels. The deep copy lets the picture outlive the XImage
    // and the next grab into the same segment.
    return QImage(reinterpret_cast<const uchar *>(image.data), image.width, image.height,
                  image.bytes_per_line, QImage::Format_RGB32)
        .copy();
}

} // namespace

// An image of the window's size in a memory segment that the X server writes into.
struct WindowDriver::SharedImage
{
    // Each early return leaves attached false, and the destructor releases just what had been
    // obtained by then.
    SharedImage(Display *display, int width, int height) : display(display)
    {
        const int screen = DefaultScreen(display);
        image = XShmCreateImage(display, DefaultVisual(display, screen),
                                unsigned(DefaultDepth(display, screen)), ZPixmap, nullptr, &segment,
                                unsigned(width), unsigned(height));
        if (!image)
            return;
        // The size comes from the image's own row length, which may include padding beyond the
        // width.
        segment.shmid =
            shmget(IPC_PRIVATE, size_t(image->bytes_per_line) * size_t(height), IPC_CREAT | 0600);
        if (segment.shmid < 0)
            return;
        segment.shmaddr = image->data = static_cast<char *>(shmat(segment.shmid, nullptr, 0));
        segment.readOnly = False;
        lastXError = 0;
        // XShmAttach only queues its request, so a refusal shows in lastXError after XSync has
        // waited for the server.
        attached = segment.shmaddr != reinterpret_cast<char *>(-1) &&
                   XShmAttach(display, &segment) && XSync(display, False) && !lastXError;
        // Gone as soon as both sides have let go of it, even if this program is killed.
        shmctl(segment.shmid, IPC_RMID, nullptr);
    }
    ~SharedImage()
    {
        if (attached)
            XShmDetach(display, &segment);
        // A null address means that shmat was never reached; its own failure is -1.
        if (segment.shmaddr && segment.shmaddr != reinterpret_cast<char *>(-1))
            shmdt(segment.shmaddr);
        if (image) {
            // The pixels belonged to the segment, not to the image, so the image must not be
            // destroyed while still pointing at them.
            image->data = nullptr;
            XDestroyImage(image);
        }
    }
    SharedImage(const SharedImage &) = delete;
    SharedImage &operator=(const SharedImage &) = delete;

    Display *display;
    XShmSegmentInfo segment{};
    XImage *image = nullptr;
    bool attached = false;
};

WindowDriver::WindowDriver() = default;

WindowDriver::~WindowDriver()
{
    // Detaching the segment needs the connection, so this cannot be left to the member's own
    // destruction after XCloseDisplay.
    shared.reset();
    if (display)
        XCloseDisplay(display);
}

bool WindowDriver::open()
{
    display = XOpenDisplay(nullptr);
    if (!display) {
        lastError = QStringLiteral("cannot open the display");
        return false;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
        lastError = QStringLiteral("the display has no XTest extension");
        return false;
    }
    XSetErrorHandler(noteXError);
    root = DefaultRootWindow(display);
    // This tells only that the extension exists; whether the server can really attach a segment
    // shows at the first grab.
    canShare = XShmQueryExtension(display);
    // Qt answers _NET_WM_PING on the root window, to those who listen for its structure.
    XSelectInput(display, root, StructureNotifyMask);
    return true;
}

// Looks through the root's direct children every 20 ms, at least once even when the deadline has
// passed. XQueryTree lists them from bottom to top, so the lowest match wins. On failure the
// window driven before stays current.
bool WindowDriver::findWindow(const QByteArray &title, Clock::time_point deadline)
{
    for (;;) {
        Window rootReturn = 0, parent = 0;
        Window *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, root, &rootReturn, &parent, &children, &count)) {
            for (unsigned int i = 0; i < count; ++i) {
                XWindowAttributes attributes;
                lastXError = 0;
                if (XGetWindowAttributes(display, children[i], &attributes) && !lastXError &&
                    attributes.map_state == IsViewable && windowTitleHolds(children[i], title)) {
                    current = children[i];
                    XFree(children);
                    return true;
                }
            }
            XFree(children);
        }
        if (Clock::now() >= deadline) {
            lastError = QStringLiteral("no window titled %1 showed").arg(QString::fromUtf8(title));
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool WindowDriver::windowTitleHolds(unsigned long candidate, const QByteArray &title)
{
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    // The second property serves clients that set only the older title.
    return property(display, candidate, netName).contains(title) ||
           property(display, candidate, XA_WM_NAME).contains(title);
}

QImage WindowDriver::grab()
{
    XWindowAttributes attributes;
    lastXError = 0;
    // The size is asked anew for each grab, so a resized window is captured whole.
    if (!current || !XGetWindowAttributes(display, current, &attributes) || lastXError ||
        attributes.map_state != IsViewable)
        return {};
    QImage picture;
    // True with a null picture means that this grab failed, and it is not retried through the
    // connection.
    if (canShare && grabShared(attributes.width, attributes.height, picture))
        return picture;
    XImage *image = XGetImage(display, current, 0, 0, unsigned(attributes.width),
                              unsigned(attributes.height), AllPlanes, ZPixmap);
    if (!image)
        return {};
    if (isRgb32(*image))
        picture = copyOf(*image);
    else
        lastError = QStringLiteral("the window's pixels are not 32-bit RGB");
    XDestroyImage(image);
    return picture;
}

// False when the shared image cannot be had; picture stays null when the window could not be
// grabbed.
bool WindowDriver::grabShared(int width, int height, QImage &picture)
{
    // The segment is reused until the window's size changes.
    if (!shared || shared->image->width != width || shared->image->height != height) {
        shared = std::make_unique<SharedImage>(display, width, height);
        // The order matters: image may be null when attached is false. One failure here turns
        // sharing off for good.
        if (!shared->attached || !isRgb32(*shared->image)) {
            shared.reset();
            canShare = false;
            return false;
        }
    }
    lastXError = 0;
    if (XShmGetImage(display, current, shared->image, 0, 0, AllPlanes) && !lastXError)
        picture = copyOf(*shared->image);
    return true;
}

bool WindowDriver::movePointer(int x, int y)
{
    int rootX = 0, rootY = 0;
    Window child = 0;
    lastXError = 0;
    // Turns window coordinates into root ones: with the window's corner at (200, 100), the place
    // (10, 20) becomes (210, 120). The reply also shows whether the window still exists.
    if (!XTranslateCoordinates(display, current, root, x, y, &rootX, &rootY, &child) ||
        lastXError) {
        lastError = QStringLiteral("the window is gone");
        return false;
    }
    XTestFakeMotionEvent(display, DefaultScreen(display), rootX, rootY, CurrentTime);
    flush();
    return true;
}

void WindowDriver::button(int number, bool down)
{
    // The event names no window and happens wherever the pointer is, so the pointer has to be
    // moved first.
    XTestFakeButtonEvent(display, unsigned(number), down, CurrentTime);
    flush();
}

bool WindowDriver::key(const QByteArray &name)
{
    const KeySym keysym = XStringToKeysym(name.constData());
    if (keysym == NoSymbol) {
        lastError = QStringLiteral("no key named %1").arg(QString::fromLatin1(name));
        return false;
    }
    return pressKeysym(keysym);
}

bool WindowDriver::typeCharacter(char32_t character)
{
    // Latin-1 characters are their own keysyms.
    if (character < 0x20 || character > 0xff || (character > 0x7e && character < 0xa0)) {
        lastError = QStringLiteral("cannot type U+%1").arg(uint(character), 4, 16, QChar('0'));
        return false;
    }
    return pressKeysym(character);
}

bool WindowDriver::pressKeysym(unsigned long keysym)
{
    // For "A" this finds the key that usually gives "a" on its first level and "A" on its second,
    // so Shift is held around the press.
    const KeyCode code = XKeysymToKeycode(display, keysym);
    if (!code) {
        lastError = QStringLiteral("no key gives %1").arg(keysym, 0, 16);
        return false;
    }
    // The keysym on the key's second level needs Shift.
    const bool shifted = XkbKeycodeToKeysym(display, code, 0, 0) != keysym &&
                         XkbKeycodeToKeysym(display, code, 0, 1) == keysym;
    const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
    if (shifted)
        XTestFakeKeyEvent(display, shift, True, CurrentTime);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    if (shifted)
        XTestFakeKeyEvent(display, shift, False, CurrentTime);
    flush();
    return true;
}

bool WindowDriver::ping(Clock::time_point deadline)
{
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom pingAtom = XInternAtom(display, "_NET_WM_PING", False);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = current;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(pingAtom);
    // A fresh serial for each ping keeps a late answer to ping 7 from passing for the answer to
    // ping 8.
    event.xclient.data.l[1] = long(++pingSerial);
    event.xclient.data.l[2] = long(current);
    lastXError = 0;
    XSendEvent(display, current, False, NoEventMask, &event);
    // Brings back the error for a vanished window now, instead of waiting out the deadline.
    XSync(display, False);
    if (lastXError)
        return false;
    // Events other than the awaited answer are taken off the queue and dropped.
    while (nextEventBefore(deadline)) {
        XEvent answer;
        XNextEvent(display, &answer);
        if (answer.type == ClientMessage && answer.xclient.window == root &&
            answer.xclient.data.l[0] == long(pingAtom) &&
            answer.xclient.data.l[1] == long(pingSerial))
            return true;
    }
    return false;
}

bool WindowDriver::nextEventBefore(Clock::time_point deadline)
{
    // XPending also sends what is buffered. It is asked again after each poll, since readable
    // bytes need not make an event. Events already queued count even after the deadline.
    while (!XPending(display)) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, int(left.count()));
    }
    return true;
}

void WindowDriver::flush()
{
    // Without this, input could stay in Xlib's buffer until some later request sends it.
    XFlush(display);
}
