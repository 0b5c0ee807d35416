// The heap seam on this system: one heap serves every thread, and freed memory goes back to the
// system, at once for large blocks and on request for the small ones.
#include "platform/HeapMemory.h"
#include "support/AddressSanitizer.h"

#include <QFile>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

constexpr std::size_t mib = 1024 * 1024;

// Anonymous resident memory in bytes, or -1 where the system does not tell.
qint64 residentAnonymous()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("RssAnon:"))
            return line.mid(8).simplified().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

// Blocks of the given size, written to so that they are resident.
std::vector<char *> touchedBlocks(std::size_t count, std::size_t size)
{
    std::vector<char *> blocks;
    for (std::size_t i = 0; i < count; ++i) {
        blocks.push_back(static_cast<char *>(std::malloc(size)));
        // Volatile, so that the compiler cannot drop writes to memory that is only freed.
        volatile char *block = blocks.back();
        for (std::size_t at = 0; at < size; at += 1024)
            block[at] = 1;
    }
    return blocks;
}

// Frees every other block: the blocks left between them keep the freed ones as holes in the
// heap, which the heap cannot give back by moving its top down.
void freeEveryOther(std::vector<char *> &blocks)
{
    for (std::size_t i = 0; i < blocks.size(); i += 2)
        std::free(std::exchange(blocks[i], nullptr));
}

void freeAll(std::vector<char *> &blocks)
{
    for (char *block : blocks)
        std::free(block);
    blocks.clear();
}

} // namespace

class HeapMemoryTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void largeBlocksGoBackWhenFreed();
    void smallBlocksGoBackOnRequest();
    void oneHeapServesEveryThread();
};

void HeapMemoryTest::initTestCase()
{
#ifdef TOVRIN_ADDRESS_SANITIZER
    QSKIP("the address sanitizer's allocator stands in for the C heap");
#endif
    if (residentAnonymous() < 0)
        QSKIP("this system does not report resident memory");
}

void HeapMemoryTest::largeBlocksGoBackWhenFreed()
{
    // A large block freed first: a heap that moves its threshold up would now keep the
    // smaller ones that follow.
    std::vector<char *> first = touchedBlocks(1, mib);
    freeAll(first);

    // 96 KiB: a decoded picture of about 150 by 160 pixels.
    std::vector<char *> blocks = touchedBlocks(160, 96 * 1024);
    const qint64 held = residentAnonymous();
    freeEveryOther(blocks);
    QVERIFY2(held - residentAnonymous() >= qint64(6 * mib), "freed large blocks stayed resident");
    freeAll(blocks);
}

void HeapMemoryTest::smallBlocksGoBackOnRequest()
{
    std::vector<char *> blocks = touchedBlocks(256, 60000);
    freeEveryOther(blocks);

    const qint64 held = residentAnonymous();
    platform::releaseFreeHeapMemory();
    QVERIFY2(held - residentAnonymous() >= qint64(5 * mib), "the freed heap stayed resident");
    freeAll(blocks);
}

void HeapMemoryTest::oneHeapServesEveryThread()
{
#ifdef __GLIBC__
    std::thread other([] { std::free(std::malloc(1000)); });
    other.join();
    // glibc's report holds one <heap> element per arena.
    char *report = nullptr;
    std::size_t length = 0;
    FILE *stream = open_memstream(&report, &length);
    QVERIFY(stream);
    malloc_info(0, stream);
    std::fclose(stream);
    const int heaps = QByteArray(report, qsizetype(length)).count("<heap nr=");
    std::free(report);
    QCOMPARE(heaps, 1);
#else
    QSKIP("the heap's arenas are glibc's");
#endif
}

// As in the client, the heap is set up before any thread starts (the test framework starts a
// watchdog thread of its own).
int main(int argc, char *argv[])
{
    platform::useCompactHeap();
    HeapMemoryTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "HeapMemoryTest.moc"
