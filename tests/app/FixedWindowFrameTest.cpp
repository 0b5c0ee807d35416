// The frame filter's handling of the main window's messages, and its life on the application.
#include "app/FixedWindowFrame.h"
#include "support/TestEnvironment.h"

#include <QAbstractEventDispatcher>
#include <QGuiApplication>
#include <QTest>

#include <cstring>
#include <new>

class FixedWindowFrameTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestEnvironment::isolateSettings(); }
    void systemCommandsThatResizeAreSwallowed_data();
    void systemCommandsThatResizeAreSwallowed();
    void swallowingWorksWithoutResultPointer();
    void scaleChangeKeepsTheOutline();
    void scaleChangeAfterTheWindowIsGone();
    void nativeEventsOfThisSystemPass();
    void removesItselfFromTheApplication();
};

void FixedWindowFrameTest::systemCommandsThatResizeAreSwallowed_data()
{
    QTest::addColumn<quint32>("message");
    QTest::addColumn<quintptr>("wParam");
    QTest::addColumn<bool>("consumed");
    constexpr quint32 sysCommand = 0x0112;
    QTest::newRow("maximise") << sysCommand << quintptr(0xF030) << true;
    QTest::newRow("maximise by caption double-click") << sysCommand << quintptr(0xF032) << true;
    QTest::newRow("maximise with high bits set") << sysCommand << quintptr(0x7F030) << true;
    QTest::newRow("size from the menu") << sysCommand << quintptr(0xF000) << true;
    QTest::newRow("size from the bottom-right edge") << sysCommand << quintptr(0xF008) << true;
    QTest::newRow("minimise") << sysCommand << quintptr(0xF020) << false;
    QTest::newRow("move") << sysCommand << quintptr(0xF010) << false;
    QTest::newRow("move by caption drag") << sysCommand << quintptr(0xF012) << false;
    QTest::newRow("restore") << sysCommand << quintptr(0xF120) << false;
    QTest::newRow("close") << sysCommand << quintptr(0xF060) << false;
    QTest::newRow("key menu") << sysCommand << quintptr(0xF100) << false;
    QTest::newRow("another message with a maximise word") << 0x0005u << quintptr(0xF030) << false;
    QTest::newRow("scale change") << 0x02E0u << quintptr(0x00600060) << false;
}

void FixedWindowFrameTest::systemCommandsThatResizeAreSwallowed()
{
    QFETCH(quint32, message);
    QFETCH(quintptr, wParam);
    QFETCH(bool, consumed);
    QWindow window;
    FixedWindowFrame frame(&window, window.winId());

    qintptr result = 77;
    QCOMPARE(frame.filterWindowMessage(message, wParam, &result), consumed);
    QCOMPARE(result, consumed ? 0 : 77);
}

void FixedWindowFrameTest::swallowingWorksWithoutResultPointer()
{
    QWindow window;
    FixedWindowFrame frame(&window, window.winId());
    QVERIFY(frame.filterWindowMessage(0x0112, 0xF030, nullptr));
}

void FixedWindowFrameTest::scaleChangeKeepsTheOutline()
{
    QWindow window;
    window.resize(930, 569);
    const QRegion outline(QRect(14, 0, 902, 569));
    window.setMask(outline);
    FixedWindowFrame frame(&window, window.winId());

    QVERIFY(!frame.filterWindowMessage(0x02E0, 0, nullptr));
    QCoreApplication::processEvents();
    QCOMPARE(window.mask(), outline);
}

void FixedWindowFrameTest::scaleChangeAfterTheWindowIsGone()
{
    auto *window = new QWindow;
    FixedWindowFrame frame(window, window->winId());
    QVERIFY(!frame.filterWindowMessage(0x02E0, 0, nullptr));
    delete window;
    QCoreApplication::processEvents();
    QVERIFY(!frame.filterWindowMessage(0x02E0, 0, nullptr));
}

// Here the system delivers no Windows messages, so every native event passes untouched.
void FixedWindowFrameTest::nativeEventsOfThisSystemPass()
{
    QWindow window;
    FixedWindowFrame frame(&window, window.winId());
    qApp->installNativeEventFilter(&frame);
    char message[64] = {};
    qintptr result = 77;
    auto *dispatcher = QAbstractEventDispatcher::instance();
    QVERIFY(!dispatcher->filterNativeEvent("windows_generic_MSG", message, &result));
    QVERIFY(!dispatcher->filterNativeEvent("xcb_generic_event_t", message, &result));
    QCOMPARE(result, 77);
}

// A filter left installed after its destruction would be called through freed memory.
void FixedWindowFrameTest::removesItselfFromTheApplication()
{
    QWindow window;
    alignas(FixedWindowFrame) unsigned char storage[sizeof(FixedWindowFrame)];
    auto *frame = new (storage) FixedWindowFrame(&window, window.winId());
    qApp->installNativeEventFilter(frame);
    frame->~FixedWindowFrame();
    std::memset(storage, 0, sizeof storage);

    char message[64] = {};
    qintptr result = 0;
    QVERIFY(!QAbstractEventDispatcher::instance()->filterNativeEvent("windows_generic_MSG", message,
                                                                     &result));
}

QTEST_MAIN(FixedWindowFrameTest)
#include "FixedWindowFrameTest.moc"
