// The release after a page change: it waits for the frame that deletes what the page drew, and
// several requests before that frame come to one release.
#include "app/MemoryRelease.h"

#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <atomic>

class MemoryReleaseTest : public QObject
{
    Q_OBJECT

private slots:
    void shownWindowReleasesAfterItsNextFrame();
    void requestsBeforeTheFrameComeToOneRelease();
    void hiddenWindowReleasesWithoutAFrame();
};

void MemoryReleaseTest::shownWindowReleasesAfterItsNextFrame()
{
    QQuickWindow window;
    window.resize(200, 100);
    QSignalSpy firstFrame(&window, &QQuickWindow::frameSwapped);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(!firstFrame.isEmpty());

    MemoryRelease release;
    std::atomic<int> synchronised = 0;
    int synchronisedAtRelease = -1;
    connect(
        &window, &QQuickWindow::afterSynchronizing, &release, [&synchronised] { ++synchronised; },
        Qt::DirectConnection);
    connect(&release, &MemoryRelease::released, &release,
            [&synchronised, &synchronisedAtRelease] { synchronisedAtRelease = synchronised; });
    release.afterNextFrame(&window);
    QTRY_VERIFY(synchronisedAtRelease >= 0);
    QVERIFY(synchronisedAtRelease >= 1);
}

void MemoryReleaseTest::requestsBeforeTheFrameComeToOneRelease()
{
    QQuickWindow window;
    window.resize(200, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    MemoryRelease release;
    QSignalSpy released(&release, &MemoryRelease::released);
    release.afterNextFrame(&window);
    release.afterNextFrame(&window);
    QVERIFY(released.wait());

    // Two more frames, and still the one release; a request after it is a new one.
    QSignalSpy frames(&window, &QQuickWindow::frameSwapped);
    for (int i = 0; i < 2; ++i) {
        window.update();
        QVERIFY(frames.wait());
    }
    QCOMPARE(released.count(), 1);
    release.afterNextFrame(&window);
    QTRY_COMPARE(released.count(), 2);
}

void MemoryReleaseTest::hiddenWindowReleasesWithoutAFrame()
{
    QQuickWindow window;
    MemoryRelease release;
    QSignalSpy released(&release, &MemoryRelease::released);
    release.afterNextFrame(&window);
    QVERIFY(released.wait());
}

QTEST_MAIN(MemoryReleaseTest)
#include "MemoryReleaseTest.moc"
