// The live handshake test of ClientProvider: it files the engine's last reported round-trip
// time, only while connected, in two lists capped at 30.

#include "EngineFixture.h"
#include "support/TestEnvironment.h"

#include <QTest>

namespace {

// The exact text of a refusal. It is compared as a one-element list, so a second notice fails the
// test as surely as a changed one.
const QString noHandshakeYet = QStringLiteral(
    "ابتدا به نود وصل شوید تا زمان دست‌دهی در دسترس باشد.");

// The situations in which runTest must refuse. ConnectedWithoutRtt is the one where the state
// itself is Connected, so checking the state alone is not enough.
enum class Situation {
    SignedOut,
    Disconnected,
    Connecting,
    ConnectedWithoutRtt,
    Disconnecting,
    Error
};

} // namespace

// Lets the enum travel through the QTest data table as a QVariant. The macro specialises a Qt
// template, so it has to stay at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(Situation)

class LivePingTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestEnvironment::isolateSettings(); }

    void refusedUnlessConnectedWithRtt_data();
    void refusedUnlessConnectedWithRtt();
    void recordsTheLastReportedRtt();
    void bothListsKeepThirty();
    void accountChangeEmptiesTheLists();
};

void LivePingTest::refusedUnlessConnectedWithRtt_data()
{
    QTest::addColumn<Situation>("situation");
    QTest::newRow("signed out") << Situation::SignedOut;
    QTest::newRow("disconnected") << Situation::Disconnected;
    QTest::newRow("connecting") << Situation::Connecting;
    QTest::newRow("connected without rtt") << Situation::ConnectedWithoutRtt;
    QTest::newRow("disconnecting") << Situation::Disconnecting;
    QTest::newRow("error") << Situation::Error;
}

void LivePingTest::refusedUnlessConnectedWithRtt()
{
    QFETCH(Situation, situation);

    EngineFixture f;
    f.start();
    // Each branch brings a fresh fixture into its situation. Where a state has to be reached
    // first, the branch checks it, so a refusal cannot pass for the wrong reason.
    switch (situation) {
    case Situation::SignedOut:
        f.provider->setAccount(false, QString());
        break;
    case Situation::Disconnected:
        // Needs no step: the refusal is tried on the fixture as start() leaves it.
        break;
    case Situation::Connecting:
        f.provider->connectSession();
        QCOMPARE(f.state(), int(Provider::Connecting));
        break;
    case Situation::ConnectedWithoutRtt:
        // The engine reports a connection with a round-trip time of 0. The provider does become
        // Connected, but 0 counts as no measurement, so there is nothing to file.
        f.engine.setScript({QStringLiteral("print {\"connected\":true,\"rtt\":0}")});
        QVERIFY(f.connectAndGrant());
        QTRY_COMPARE(f.state(), int(Provider::Connected));
        break;
    case Situation::Disconnecting:
        f.engine.setScript({StandinEngine::printConnected(20, 0), QStringLiteral("ignore-close")});
        QVERIFY(f.connectAndGrant());
        QTRY_COMPARE(f.state(), int(Provider::Connected));
        f.provider->disconnectSession();
        // Compared without waiting, because the refusal must be tried while the stop is still
        // pending.
        QCOMPARE(f.state(), int(Provider::Disconnecting));
        break;
    case Situation::Error:
        f.provider->connectSession();
        // Fails the connection by answering its own profile request, matched by id. The state is
        // Error as soon as the call returns.
        f.provider->receiveProfile(f.lastRequestId(), false, {}, QStringLiteral("refused"));
        QCOMPARE(f.state(), int(Provider::Error));
        break;
    }

    // The setup above may notify and publish on its own. Clearing both spies here makes the counts
    // below belong to runTest alone.
    f.noticeSpy->clear();
    f.changes->clear();
    f.provider->runTest();
    QCOMPARE(f.notices(), QStringList{noHandshakeYet});
    QCOMPARE(f.changes->size(), 0);
    QVERIFY(f.model().value(QStringLiteral("samples")).toList().isEmpty());
    QVERIFY(f.model().value(QStringLiteral("tests")).toList().isEmpty());
}

void LivePingTest::recordsTheLastReportedRtt()
{
    EngineFixture f;
    f.start();
    // The 830 ms are there on purpose: the filed time is cut to the whole second, so 21:15:07.830
    // must come out as 21:15:07 and not be rounded up to 21:15:08.
    const QDateTime clock(QDate(2025, 3, 4), QTime(21, 15, 7, 830));
    f.provider->setClock([clock] { return clock; });
    QVERIFY(f.connectUp(57));

    f.changes->clear();
    f.provider->runTest();
    // The same time at the same clock reading is filed again. Nothing merges equal results, and
    // each call publishes one change.
    f.provider->runTest();
    QCOMPARE(f.changes->size(), 2);
    QVERIFY(f.notices().isEmpty());
    QCOMPARE(f.model().value(QStringLiteral("samples")).toList(), (QVariantList{57, 57}));
    const QVariantMap expected{{QStringLiteral("server"), QStringLiteral("n1")},
                               {QStringLiteral("rtt"), 57},
                               {QStringLiteral("time"), QStringLiteral("2025-03-04T21:15:07")}};
    QCOMPARE(f.model().value(QStringLiteral("tests")).toList(), (QVariantList{expected, expected}));

    // Cancelling a test has nothing to cancel.
    const QVariantMap before = f.model();
    f.changes->clear();
    f.provider->cancelTest();
    QCOMPARE(f.changes->size(), 0);
    QCOMPARE(f.model(), before);
}

void LivePingTest::bothListsKeepThirty()
{
    EngineFixture f;
    f.start();
    // The three reports are spaced out so that the loop below can meet each value before the next
    // one replaces it.
    f.engine.setScript({StandinEngine::printConnected(1, 0), QStringLiteral("after 300"),
                        StandinEngine::printConnected(2, 0), QStringLiteral("after 300"),
                        StandinEngine::printConnected(3, 0)});
    QVERIFY(f.connectAndGrant());
    QDateTime clock(QDate(2025, 3, 4), QTime(10, 0));
    // Captured by reference, unlike the fixed clock in recordsTheLastReportedRtt, so the provider
    // sees each step made with addSecs.
    f.provider->setClock([&clock] { return clock; });

    // One test at 1 ms, 29 at 2 ms, one at 3 ms: 31 in all, one second apart.
    const QList<int> counts{1, 29, 1};
    // The clock steps before each test, so the 1 ms test is filed at 10:00:01, the 2 ms tests from
    // 10:00:02 to 10:00:30 and the 3 ms test at 10:00:31.
    for (int rtt = 1; rtt <= 3; ++rtt) {
        QTRY_COMPARE(
            f.model().value(QStringLiteral("gateway")).toMap().value(QStringLiteral("rtt")),
            QVariant(rtt));
        for (int i = 0; i < counts.at(rtt - 1); ++i) {
            clock = clock.addSecs(1);
            f.provider->runTest();
        }
    }

    // Samples run from oldest to newest. The 31st pushes out the 1 ms sample at the front, which
    // leaves 29 twos and then the 3.
    QVariantList samples(29, 2);
    samples.append(3);
    QCOMPARE(f.model().value(QStringLiteral("samples")).toList(), samples);

    // Tests run the other way, newest first, so the 10:00:31 entry leads and the dropped 10:00:01
    // entry would have stood behind the last one.
    const QVariantList tests = f.model().value(QStringLiteral("tests")).toList();
    QCOMPARE(tests.size(), 30);
    QCOMPARE(tests.first().toMap().value(QStringLiteral("rtt")), QVariant(3));
    QCOMPARE(tests.first().toMap().value(QStringLiteral("time")).toString(),
             QStringLiteral("2025-03-04T10:00:31"));
    QCOMPARE(tests.last().toMap().value(QStringLiteral("rtt")), QVariant(2));
    QCOMPARE(tests.last().toMap().value(QStringLiteral("time")).toString(),
             QStringLiteral("2025-03-04T10:00:02"));
}

void LivePingTest::accountChangeEmptiesTheLists()
{
    EngineFixture f;
    f.start();
    QVERIFY(f.connectUp());
    f.provider->runTest();
    // Shows that there is an entry to lose; otherwise the checks for empty lists would prove
    // nothing.
    QCOMPARE(f.model().value(QStringLiteral("tests")).toList().size(), 1);

    f.provider->setAccount(false, QString());
    // Signing in again must not bring the old results back, so the lists are read after both
    // account calls.
    f.provider->setAccount(true, QStringLiteral("player"));
    QVERIFY(f.model().value(QStringLiteral("samples")).toList().isEmpty());
    QVERIFY(f.model().value(QStringLiteral("tests")).toList().isEmpty());
}

// A QCoreApplication is enough here, as no window is shown. The moc include that follows is needed
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(LivePingTest)
#include "LivePingTest.moc"
