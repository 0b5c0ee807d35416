// The tunnel engine session of ClientProvider, driven through its public slots against the
// stand-in tunnel engine (a real child process).

#include "EngineFixture.h"
#include "support/AddressSanitizer.h"
#include "support/TestEnvironment.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>

namespace {

// The expected texts are compared whole, so a change to the provider's wording has to be repeated
// here. This one says that the connection engine stopped.
const QString engineStopped = QStringLiteral("موتور اتصال متوقف شد.");
// Says that the time for confirming access or for the node's handshake ran out.
const QString deadlinePassed =
    QStringLiteral("مهلت تأیید دسترسی یا دست‌دهی نود تمام شد.");
// Says that the engine's file was not found beside the program or cannot be run; one text covers
// both cases.
const QString engineUnavailable =
    QStringLiteral("فایل tovrin-tunnel.exe کنار برنامه پیدا نشد یا قابل اجرا نیست.");

// Brings the fixture's provider to `state`: Connecting (the grant is awaited), Connected, or
// Disconnecting (the engine ignores the closed input until the stop deadline kills it).
bool reach(EngineFixture &f, int state)
{
    // Without a grant no engine is launched, so the provider stays in Connecting for as long as
    // the caller needs.
    if (state == Provider::Connecting) {
        f.provider->connectSession();
        return f.state() == state;
    }
    QStringList script{StandinEngine::printConnected(20, 0)};
    if (state == Provider::Disconnecting) {
        // An engine that obeyed would exit soon after its input closes and take the provider out
        // of Disconnecting while the caller is still testing. The stop deadline stays at 3000 ms,
        // which leaves the state in place long enough.
        script.append(QStringLiteral("ignore-close"));
        ClientProvider::Timeouts timeouts = EngineFixture::shortTimeouts();
        // The caller usually leaves with this engine still running. The short wait lets the
        // provider's destructor go on to the kill after 100 ms instead of 3000.
        timeouts.shutdownWaitMs = 100;
        f.provider->setTimeouts(timeouts);
    }
    f.engine.setScript(script);
    if (!f.connectAndGrant() || !QTest::qWaitFor([&f] { return f.state() == Provider::Connected; }))
        return false;
    if (state == Provider::Disconnecting)
        f.provider->disconnectSession();
    // Read straight after disconnectSession(), with no event loop in between, so Disconnecting
    // must be set by the call itself.
    return f.state() == state;
}

// The process's peak resident memory so far, in KiB.
qint64 peakMemoryKiB()
{
    // Linux reports ru_maxrss in KiB. It is a high-water mark that does not fall when memory is
    // freed, so callers compare two readings, and a test can see only growth beyond what earlier
    // tests already reached.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void addStateRow(int state)
{
    // A state has to be listed here before a test can use it, because value() returns a null
    // pointer for an unknown key and newRow() needs a name. The calling _data function must have
    // added its int column first.
    static const QHash<int, const char *> names{{Provider::Connecting, "connecting"},
                                                {Provider::Connected, "connected"},
                                                {Provider::Disconnecting, "disconnecting"}};
    QTest::newRow(names.value(state)) << state;
}

// Renewals every `renewMs`, so a grant lasts until that long after its renewal fell due; a
// renewal without an answer is tried again after `retryMs`, then after twice that each time.
bool connectWithRetries(EngineFixture &f, int renewMs, int retryMs = 30)
{
    ClientProvider::Timeouts timeouts = EngineFixture::shortTimeouts();
    timeouts.renewMs = renewMs;
    timeouts.renewRetryMs = retryMs;
    // The cap equals the second pause, so with retryMs 30 the pauses run 30, 60, 60 and so on.
    timeouts.renewRetryMaxMs = retryMs * 2;
    // Set before connecting, so that the first renewal is already timed by the new interval.
    f.provider->setTimeouts(timeouts);
    // Request 1 is the attempt itself, so a count of 2 means that the first renewal is out and
    // waiting for its answer. qWaitFor() gives up after five seconds by default, so renewMs has to
    // stay well below that.
    return f.connectUp() && QTest::qWaitFor([&f] { return f.profileRequests() >= 2; });
}

bool retrying(const EngineFixture &f)
{
    // A model without this key reads as false, the same as a connection that is not retrying.
    return f.model().value(QStringLiteral("renewalRetrying")).toBool();
}

} // namespace

// Each test builds its own EngineFixture, so no provider or engine is shared between them. A plain
// QCOMPARE right after a slot call sees what the slot did by itself; timers and the engine's
// output get their turn in the QTRY_ macros and in qWait(), which run the event loop. Swapping one
// kind of check for the other therefore changes what a test proves.
class EngineSessionTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the first test, hence before a fixture clears or writes
    // QSettings.
    void initTestCase() { TestEnvironment::isolateSettings(); }

    void connectsRenewsAndRecordsTheSession();
    void startLineCarriesPathsThenProfile();
    void refusedRenewalEndsInErrorWithTheServiceText();
    void grantedRenewalChangesNothing();
    void unansweredRenewalIsTriedAgainWhileTheGrantLasts();
    void refusalWhileRetryingEndsAtOnce();
    void unansweredRenewalsEndTheConnectionOnceTheGrantIsOver_data();
    void unansweredRenewalsEndTheConnectionOnceTheGrantIsOver();
    void connectTwiceSendsOneRequest();
    void cancelBeforeTheGrantStartsNothing();
    void staleDuplicateGrantStartsNoSecondEngine();
    void refusedOrUnusableGrantEndsInError_data();
    void refusedOrUnusableGrantEndsInError();
    void engineExitingByItselfIsAnError_data();
    void engineExitingByItselfIsAnError();
    void engineNeverConnectingIsKilledAtTheDeadline();
    void engineIgnoringClosedInputIsKilledAtTheStopDeadline();
    void lineThatIsNotJsonOnlyEmitsChanged();
    void errorLineThenNormalStopEndsInError();
    void floodingOrOverlongOutputIsCapped_data();
    void floodingOrOverlongOutputIsCapped();
    void missingOrNonExecutableEngine_data();
    void missingOrNonExecutableEngine();
    void connectFailsBeforeAnyRequest_data();
    void connectFailsBeforeAnyRequest();
    void checkRouteTellsWhetherTheHandshakeIsConfirmed();
    void togglingAGameWhileConnectedReconnects();
    void togglingTheLastGameOffDoesNotReconnect();
    void togglingAGameWhileTheGrantIsAwaitedReconnectsAtOnce();
    void togglingTheLastGameOffWhileTheGrantIsAwaitedStops();
    void refreshServersWaitsForTheConnection_data();
    void refreshServersWaitsForTheConnection();
    void selectServerChangesNothingWhileAConnectionRuns_data();
    void selectServerChangesNothingWhileAConnectionRuns();
    void messageIsClearedByANewAccountOrRoute_data();
    void messageIsClearedByANewAccountOrRoute();
    void answerAfterTheEngineExitedByItselfIsIgnored_data();
    void answerAfterTheEngineExitedByItselfIsIgnored();
    void accountChangeDuringASessionEndsIt();
    void destroyingTheProviderStopsTheEngine_data();
    void destroyingTheProviderStopsTheEngine();
};

// Follows one session from the request to its entry in the history: grant, Connected, at least two
// renewals, a stop asked for by the user, and the record left behind.
void EngineSessionTest::connectsRenewsAndRecordsTheSession()
{
    EngineFixture f;
    f.start();
    f.engine.setScript({QStringLiteral("after 100"), StandinEngine::printConnected(42, 1.5)});

    f.provider->connectSession();
    QCOMPARE(f.state(), int(Provider::Connecting));
    QCOMPARE(f.profileRequests(), 1);
    // The arguments of requestProfile are, in order, the attempt's id, the route's id, whether
    // this is a renewal, and the ids of the games. Kept as a copy to compare the renewals with.
    const QList<QVariant> request = f.lastRequest();
    QCOMPARE(request.at(1).toString(), QStringLiteral("n1"));
    QCOMPARE(request.at(2).toBool(), false);
    QCOMPARE(request.at(3).toStringList(), QStringList{QStringLiteral("cs2")});

    f.provider->receiveProfile(f.lastRequestId(), false, EngineFixture::validProfile(), {});
    // A grant launches the engine but does not make the connection: the state moves on when the
    // engine reports that the tunnel is up.
    QCOMPARE(f.state(), int(Provider::Connecting));
    QTRY_COMPARE(f.state(), int(Provider::Connected));
    QCOMPARE(f.engine.runCount(), 1);
    // Nothing is passed on the command line. The paths and the profile travel over the engine's
    // input, as the next test shows. Runs are counted from 1.
    QVERIFY(f.engine.arguments(1).isEmpty());

    const QVariantMap gateway = f.model().value(QStringLiteral("gateway")).toMap();
    QCOMPARE(gateway.value(QStringLiteral("id")).toString(), QStringLiteral("n1"));
    QCOMPARE(gateway.value(QStringLiteral("rtt")), QVariant(42));
    QCOMPARE(gateway.value(QStringLiteral("lossPercent")), QVariant(1.5));
    QCOMPARE(f.model().value(QStringLiteral("activeServer")).toString(), QStringLiteral("n1"));
    QCOMPARE(f.model().value(QStringLiteral("activeGames")).toStringList(),
             QStringList{QStringLiteral("cs2")});

    // Renewals repeat the attempt's id, route and games.
    QTRY_VERIFY(f.profileRequests() >= 3);
    // Entry 0 is the attempt itself, so the comparison starts with the first renewal.
    for (int i = 1; i < f.profileRequests(); ++i) {
        const QList<QVariant> renewal = f.requests->at(i);
        QCOMPARE(renewal.at(0), request.at(0));
        QCOMPARE(renewal.at(1), request.at(1));
        QCOMPARE(renewal.at(2).toBool(), true);
        QCOMPARE(renewal.at(3), request.at(3));
    }

    f.provider->disconnectSession();
    // The engine is a child process that still has to exit, so a stop passes through Disconnecting
    // first. Closing the engine's input is the request to stop.
    QCOMPARE(f.state(), int(Provider::Disconnecting));
    QTRY_COMPARE(f.state(), int(Provider::Disconnected));
    QVERIFY(f.engine.inputClosed(1));
    QCOMPARE(f.message(), QString());
    QVERIFY(f.notices().isEmpty());

    // The renewals stop with the engine.
    const int requestsAfterStop = f.profileRequests();
    // More than two renewal intervals of 150 ms, so a renewal timer left running would show up in
    // the count.
    QTest::qWait(400);
    QCOMPARE(f.profileRequests(), requestsAfterStop);

    QCOMPARE(f.sessions().size(), 1);
    const QVariantMap record = f.sessions().first().toMap();
    QCOMPARE(record.value(QStringLiteral("games")).toString(), QStringLiteral("CS2"));
    QCOMPARE(record.value(QStringLiteral("gameIds")).toStringList(),
             QStringList{QStringLiteral("cs2")});
    QCOMPARE(record.value(QStringLiteral("server")).toString(), QStringLiteral("n1"));
    QCOMPARE(record.value(QStringLiteral("rtt")), QVariant(42));
    // The session may last less than a second, so zero is a valid duration.
    QVERIFY(record.value(QStringLiteral("seconds")).toLongLong() >= 0);
    const QDateTime start =
        QDateTime::fromString(record.value(QStringLiteral("start")).toString(), Qt::ISODate);
    QVERIFY(start.isValid());
    // The minute of slack is for slow machines; the check is there to catch a wrong day or time
    // zone.
    QVERIFY(qAbs(start.secsTo(QDateTime::currentDateTime())) < 60);
    // After the end the model names no active server, and the measured values leave the gateway
    // entry.
    QCOMPARE(f.model().value(QStringLiteral("activeServer")).toString(), QString());
    QVERIFY(!f.model().value(QStringLiteral("gateway")).toMap().contains(QStringLiteral("rtt")));
}

// Checks the one line the engine receives on its input, both as raw bytes and as parsed JSON.
void EngineSessionTest::startLineCarriesPathsThenProfile()
{
    EngineFixture f;
    f.start();
    // No script is set, so the engine reports no connection and the provider stays in Connecting
    // throughout.
    QVERIFY(f.connectAndGrant());
    // The launch is asynchronous: the child has to start, read its input and record the line
    // before there is anything to compare.
    QTRY_VERIFY(!f.engine.startLine(1).isEmpty());

    const QByteArray line = f.engine.startLine(1);
    QVERIFY(line.endsWith("}\n"));
    QCOMPARE(line.count('\n'), 1);
    // Looks at the raw bytes because QJsonObject sorts its keys: keys() below would list "paths"
    // first whatever order was sent.
    QVERIFY(line.startsWith("{\"paths\":[\""));
    const QJsonObject start = QJsonDocument::fromJson(line).object();
    QCOMPARE(start.keys(), (QStringList{QStringLiteral("paths"), QStringLiteral("wireguard")}));
    // The engine gets the canonical path in native form, which can differ from the path stored in
    // the settings, for example when the temporary folder is reached through a symbolic link.
    QCOMPARE(start.value(QStringLiteral("paths")).toArray(),
             QJsonArray{f.canonicalLaunchFile(QStringLiteral("cs2.exe"))});
    QCOMPARE(start.value(QStringLiteral("wireguard")).toString().toUtf8(),
             EngineFixture::validProfile());
    // Compact: no white space between the members.
    QCOMPARE(line, QJsonDocument(start).toJson(QJsonDocument::Compact) + '\n');
    // The input stays open until the client stops the engine.
    QVERIFY(!f.engine.inputClosed(1));
}

// A refused renewal takes effect in two steps. The notice and the move to Disconnecting happen
// inside receiveProfile(); Error follows when the engine has gone.
void EngineSessionTest::refusedRenewalEndsInErrorWithTheServiceText()
{
    EngineFixture f;
    f.start();
    QVERIFY(f.connectUp());
    // Waits for a real renewal, so that the refusal answers a request that was made.
    QTRY_VERIFY(f.profileRequests() >= 2);

    const QString refusal = QStringLiteral("اشتراک شما به پایان رسیده است.");
    f.provider->receiveProfile(f.lastRequestId(), true, {}, refusal);
    QCOMPARE(f.state(), int(Provider::Disconnecting));
    QCOMPARE(f.notices(), QStringList{refusal});
    QTRY_COMPARE(f.state(), int(Provider::Error));
    QCOMPARE(f.message(), refusal);
    // The tunnel was up before the refusal, so the session is recorded although it ended in an
    // error.
    QCOMPARE(f.sessions().size(), 1);
}

void EngineSessionTest::grantedRenewalChangesNothing()
{
    EngineFixture f;
    f.start();
    // The engine reports an error after it has connected. Such a line sets the message but leaves
    // the connection up, which gives the renewal a message it could wrongly clear.
    f.engine.setScript({StandinEngine::printConnected(30, 0),
                        QStringLiteral("print {\"error\":\"packet loss high\"}")});
    QVERIFY(f.connectAndGrant());
    QTRY_COMPARE(f.message(), QStringLiteral("packet loss high"));
    QTRY_VERIFY(f.profileRequests() >= 2);

    f.changes->clear();
    f.provider->receiveProfile(f.lastRequestId(), true, EngineFixture::validProfile(), {});
    // No event loop has run since the clear, so a change counted here could come from the
    // renewal's answer alone.
    QCOMPARE(f.changes->size(), 0);
    QCOMPARE(f.state(), int(Provider::Connected));
    // The engine's own error survives the renewal and decides how the session ends.
    QCOMPARE(f.message(), QStringLiteral("packet loss high"));
    // The user asks for an ordinary stop, yet the session ends in Error because the engine's
    // message is still set.
    f.provider->disconnectSession();
    QTRY_COMPARE(f.state(), int(Provider::Error));
    QCOMPARE(f.message(), QStringLiteral("packet loss high"));
}

// Leaves the same renewal unanswered twice and then grants it, checking that the connection stays
// up, that the pause grows and that the user is not bothered with a notice.
void EngineSessionTest::unansweredRenewalIsTriedAgainWhileTheGrantLasts()
{
    EngineFixture f;
    f.start();
    const int retryMs = 100;
    // The grant outlasts the due renewal by 2000 ms, which leaves ample room for the two pauses of
    // 100 and 200 ms.
    QVERIFY(connectWithRetries(f, 2000, retryMs));
    QVERIFY(!retrying(f));
    const QList<QVariant> renewal = f.lastRequest();
    const int requests = f.profileRequests();
    // When each request went out, on the clock that also marks each unanswered renewal.
    QElapsedTimer clock;
    clock.start();
    QList<qint64> sentAtMs;
    QObject watch; // ends the connection below before `sentAtMs` goes
    QObject::connect(f.provider.get(), &ClientProvider::requestProfile, &watch,
                     [&] { sentAtMs.append(clock.elapsed()); });

    f.changes->clear();
    // Read before the call, so the measured pause includes the call itself and cannot come out too
    // short.
    const qint64 firstUnansweredMs = clock.elapsed();
    f.provider->receiveUnansweredRenewal(f.lastRequestId(), QStringLiteral("no answer"));
    QCOMPARE(f.state(), int(Provider::Connected));
    QVERIFY(retrying(f));
    QCOMPARE(f.changes->size(), 1);
    QCOMPARE(f.message(), QString());
    QVERIFY(f.notices().isEmpty());

    // The same renewal is asked for again.
    QTRY_COMPARE(f.profileRequests(), requests + 1);
    // The whole argument list is compared, so a retry has to keep the id, the route, the renewal
    // flag and the games.
    QCOMPARE(f.lastRequest(), renewal);
    const qint64 secondUnansweredMs = clock.elapsed();
    f.provider->receiveUnansweredRenewal(f.lastRequestId(), QStringLiteral("no answer"));
    QVERIFY(retrying(f));
    QTRY_COMPARE(f.profileRequests(), requests + 2);
    QCOMPARE(f.lastRequest(), renewal);
    // The pause doubles from one retry to the next (a timer may fire a little early, never
    // much; a loaded machine only makes the pauses longer).
    QCOMPARE(sentAtMs.size(), 2);
    const qint64 firstPauseMs = sentAtMs.at(0) - firstUnansweredMs;
    const qint64 secondPauseMs = sentAtMs.at(1) - secondUnansweredMs;
    // With retryMs at 100 the lower bounds are 90 and 180 ms. A second pause that had stayed at
    // about 100 ms would miss the second bound.
    QVERIFY2(firstPauseMs >= 0.9 * retryMs, qPrintable(QString::number(firstPauseMs)));
    QVERIFY2(secondPauseMs >= 0.9 * 2 * retryMs, qPrintable(QString::number(secondPauseMs)));

    // Granted at last: the note goes and the renewals keep their interval.
    f.changes->clear();
    // An empty error is what grants a renewal; the profile may be empty here, because the running
    // engine keeps the one it was started with.
    f.provider->receiveProfile(f.lastRequestId(), true, {}, {});
    QVERIFY(!retrying(f));
    QCOMPARE(f.changes->size(), 1);
    QCOMPARE(f.state(), int(Provider::Connected));
    // The next renewal comes after a full interval of 2000 ms, within the five seconds that
    // QTRY_COMPARE waits by default.
    QTRY_COMPARE(f.profileRequests(), requests + 3);
    QCOMPARE(f.lastRequest(), renewal);

    f.provider->disconnectSession();
    QTRY_COMPARE(f.state(), int(Provider::Disconnected));
    QCOMPARE(f.message(), QString());
    QVERIFY(f.notices().isEmpty());
    QCOMPARE(f.sessions().size(), 1);
}

// An unanswered renewal is forgiven for a while, but a refusal is final even when it answers a
// retry.
void EngineSessionTest::refusalWhileRetryingEndsAtOnce()
{
    EngineFixture f;
    f.start();
    QVERIFY(connectWithRetries(f, 1500));
    const int requests = f.profileRequests();
    f.provider->receiveUnansweredRenewal(f.lastRequestId(), QStringLiteral("no answer"));
    // Waits until the retry is out, so that the refusal below arrives as the answer to the second
    // asking.
    QTRY_COMPARE(f.profileRequests(), requests + 1);

    const QString refusal = QStringLiteral("اشتراک شما به پایان رسیده است.");
    f.provider->receiveProfile(f.lastRequestId(), true, {}, refusal);
    QCOMPARE(f.state(), int(Provider::Disconnecting));
    QVERIFY(!retrying(f));
    QCOMPARE(f.notices(), QStringList{refusal});
    QTRY_COMPARE(f.state(), int(Provider::Error));
    QCOMPARE(f.message(), refusal);
    // Checked again after the engine has exited: its exit must not tell the same refusal a second
    // time.
    QCOMPARE(f.notices(), QStringList{refusal});
    // The pending retries ended with the refusal, so the count stands where the retry left it.
    QCOMPARE(f.profileRequests(), requests + 1);
}

void EngineSessionTest::unansweredRenewalsEndTheConnectionOnceTheGrantIsOver_data()
{
    QTest::addColumn<int>("renewMs");
    QTest::addColumn<int>("retryMs");
    // Bounds on the renewals that the test counts as unanswered, not on all requests: the attempt
    // and the first renewal went out before counting starts.
    QTest::addColumn<int>("fewestRequests");
    QTest::addColumn<int>("mostRequests");
    // With pauses of 30 ms and then 60 ms, requests go out at about 0, 30, 90, 150 and so on up to
    // 390, so about eight fit into the 400 ms. The wide bounds allow for a slow machine.
    QTest::newRow("pauses shorter than the grant") << 400 << 30 << 3 << 100;
    // The connection ends when the grant does, not when the pause would have.
    QTest::newRow("pause longer than the grant") << 300 << 5000 << 1 << 2;
}

void EngineSessionTest::unansweredRenewalsEndTheConnectionOnceTheGrantIsOver()
{
    QFETCH(int, renewMs);
    QFETCH(int, retryMs);
    QFETCH(int, fewestRequests);
    QFETCH(int, mostRequests);
    EngineFixture f;
    f.start();
    QVERIFY(connectWithRetries(f, renewMs, retryMs));

    // From here on every renewal goes unanswered, as the account client reports it: later,
    // not from within the request.
    const QString unanswered = QStringLiteral("دریافت مجوز اتصال از پنل ممکن نشد.");
    QElapsedTimer sinceDue;
    int failed = 0;
    // Stays at -1 if the connection never ends, which makes the last timing check fail.
    qint64 endedAfterNs = -1;
    QObject watch; // ends the connections below before the values they write go
    // A plain pointer, so that the callbacks below can copy it; the fixture keeps owning the
    // provider.
    ClientProvider *provider = f.provider.get();
    QObject::connect(provider, &ClientProvider::requestProfile, &watch,
                     [&](quint64 id, const QString &, bool renew) {
                         if (!renew)
                             return;
                         // The clock starts with the first renewal counted and is not restarted by
                         // the retries, as the grant runs out relative to the renewal that fell
                         // due and not to the latest attempt.
                         if (!sinceDue.isValid())
                             sinceDue.start();
                         ++failed;
                         // A zero timer delivers the answer from the event loop, after the signal
                         // has returned. With the provider as its context, a pending answer is
                         // dropped if the provider is destroyed first.
                         QTimer::singleShot(0, provider, [=] {
                             provider->receiveUnansweredRenewal(id, unanswered);
                         });
                     });
    QObject::connect(provider, &Provider::changed, &watch, [&] {
        // Keeps the first moment at which the state is no longer Connected; the later change to
        // Error must not overwrite it.
        if (endedAfterNs < 0 && sinceDue.isValid() && f.state() != Provider::Connected)
            endedAfterNs = sinceDue.nsecsElapsed();
    });

    // Disconnecting and the engine's exit come on top of the grant's remaining time, so the limit
    // is above the default of five seconds.
    QTRY_COMPARE_WITH_TIMEOUT(f.state(), int(Provider::Error), 10000);
    QCOMPARE(f.message(), unanswered);
    QCOMPARE(f.notices(), QStringList{unanswered});
    QVERIFY(!retrying(f));
    // Given up no earlier than one interval after the renewal fell due (the grant was measured
    // from just before the request the test saw).
    QVERIFY2(failed >= fewestRequests && failed <= mostRequests,
             qPrintable(QString::number(failed)));
    // One millisecond of tolerance: for renewMs 400 the bound is 399,000,000 ns. The long long
    // factor makes the product 64 bits wide.
    QVERIFY2(endedAfterNs >= (renewMs - 1) * 1'000'000LL,
             qPrintable(QString::number(endedAfterNs)));
    QCOMPARE(f.sessions().size(), 1);
}

void EngineSessionTest::connectTwiceSendsOneRequest()
{
    EngineFixture f;
    f.start();
    f.provider->connectSession();
    // The first attempt still awaits its grant, so the second call must neither send a request nor
    // replace the attempt.
    f.provider->connectSession();
    QCOMPARE(f.profileRequests(), 1);
    QCOMPARE(f.state(), int(Provider::Connecting));
}

void EngineSessionTest::cancelBeforeTheGrantStartsNothing()
{
    EngineFixture f;
    f.start();
    f.provider->connectSession();
    // Kept so that the grant can still be delivered after the cancellation, the way a slow answer
    // from the service would arrive.
    const quint64 id = f.lastRequestId();
    f.provider->cancelConnection();
    // Nothing was launched, so the cancellation is complete when the call returns.
    QCOMPARE(f.state(), int(Provider::Disconnected));

    f.changes->clear();
    f.provider->receiveProfile(id, false, EngineFixture::validProfile(), {});
    QCOMPARE(f.changes->size(), 0);
    // Gives an engine launched by mistake the time to appear in runCount().
    QTest::qWait(200);
    QCOMPARE(f.engine.runCount(), 0);
    QCOMPARE(f.state(), int(Provider::Disconnected));
}

// Delivers the same grant twice in both phases of an attempt, first while the engine has yet to
// connect and then while the tunnel is up.
void EngineSessionTest::staleDuplicateGrantStartsNoSecondEngine()
{
    EngineFixture f;
    f.start();
    // The engine has no script yet and reports nothing, which holds the attempt in Connecting for
    // the first half.
    QVERIFY(f.connectAndGrant());
    QTRY_COMPARE(f.engine.runCount(), 1);
    f.provider->receiveProfile(f.lastRequestId(), false, EngineFixture::validProfile(), {});
    QTest::qWait(200);
    QCOMPARE(f.engine.runCount(), 1);
    QCOMPARE(f.state(), int(Provider::Connecting));
    // Unlike a cancellation before the grant, this one has an engine to stop, so Disconnected has
    // to be waited for.
    f.provider->cancelConnection();
    QTRY_COMPARE(f.state(), int(Provider::Disconnected));
    // The engine got its start line once and nothing after it.
    QCOMPARE(f.engine.laterInput(1), QByteArray());

    // Once connected, the duplicate neither restarts the connect deadline nor touches the
    // running engine.
    QVERIFY(f.connectUp());
    ClientProvider::Timeouts timeouts = EngineFixture::shortTimeouts();
    // The shorter deadline is set after the connection is up. If the duplicate started it again,
    // it would run out within the 500 ms wait below and end the session in Error.
    timeouts.connectMs = 200;
    f.provider->setTimeouts(timeouts);
    f.provider->receiveProfile(f.lastRequestId(), false, EngineFixture::validProfile(), {});
    QTest::qWait(500);
    // One run for each of the two attempts, and none for the duplicates.
    QCOMPARE(f.engine.runCount(), 2);
    QCOMPARE(f.state(), int(Provider::Connected));
    QCOMPARE(f.message(), QString());
    f.provider->disconnectSession();
    QTRY_COMPARE(f.state(), int(Provider::Disconnected));
    QCOMPARE(f.engine.laterInput(2), QByteArray());
}

void EngineSessionTest::refusedOrUnusableGrantEndsInError_data()
{
    QTest::addColumn<QByteArray>("profile");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("expected");

    const QString refusal = QStringLiteral("این سرور برای حساب شما فعال نیست.");
    // The service's own text reaches the user unchanged.
    QTest::newRow("refused") << QByteArray() << refusal << refusal;
    // The grant carries no error, so it is the provider that has to notice the missing Peer
    // section and supply its own text.
    QTest::newRow("unusable profile")
        << QByteArray("[Interface]\nAddress = 10.0.0.2/32\n") << QString()
        << QStringLiteral("یک پروفایل استاندارد WireGuard با یک Peer و خروجی اینترنت لازم است.");
}

void EngineSessionTest::refusedOrUnusableGrantEndsInError()
{
    QFETCH(QByteArray, profile);
    QFETCH(QString, error);
    QFETCH(QString, expected);

    EngineFixture f;
    f.start();
    f.provider->connectSession();
    f.provider->receiveProfile(f.lastRequestId(), false, profile, error);
    // No engine was launched that would have to exit first, so the error is in place when the call
    // returns.
    QCOMPARE(f.state(), int(Provider::Error));
    QCOMPARE(f.message(), expected);
    QCOMPARE(f.notices(), QStringList{expected});
    QTest::qWait(100);
    QCOMPARE(f.engine.runCount(), 0);
}

void EngineSessionTest::engineExitingByItselfIsAnError_data()
{
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("sessions");
    // Exit code 0 makes no difference: an exit that nobody asked for is an error. The engine had
    // not connected, so no session is recorded.
    QTest::newRow("at once") << QStringList{QStringLiteral("exit 0")} << engineStopped << 0;
    // The engine's error line was told already; its exit does not tell it a second time.
    const QString engineError = QStringLiteral("خطای موتور: تونل قطع شد");
    QTest::newRow("after an error line")
        << QStringList{StandinEngine::printConnected(20, 0),
                       QStringLiteral("print {\"error\":\"%1\"}").arg(engineError),
                       QStringLiteral("exit 1")}
        << engineError << 1;
}

void EngineSessionTest::engineExitingByItselfIsAnError()
{
    QFETCH(QStringList, script);
    QFETCH(QString, message);
    QFETCH(int, sessions);
    EngineFixture f;
    f.start();
    f.engine.setScript(script);
    QVERIFY(f.connectAndGrant());
    QTRY_COMPARE(f.state(), int(Provider::Error));
    QCOMPARE(f.message(), message);
    // An end the user did not ask for is told once, on whatever page is open.
    QCOMPARE(f.notices(), QStringList{message});
    QCOMPARE(f.sessions().size(), sessions);
}

// Covers an engine that runs but does not connect, and checks that the deadline ends the process
// as well as the attempt.
void EngineSessionTest::engineNeverConnectingIsKilledAtTheDeadline()
{
    EngineFixture f;
    f.start();
    // Long enough for the engine to start and record itself on a slow (sanitized) machine; a
    // line saying it is not connected must not stop the deadline, or Error never comes.
    ClientProvider::Timeouts timeouts = EngineFixture::shortTimeouts();
    timeouts.connectMs = 2000;
    f.provider->setTimeouts(timeouts);
    f.engine.setScript(
        {QStringLiteral("print {\"connected\":false}"), QStringLiteral("ignore-close")});

    QVERIFY(f.connectAndGrant());
    QTRY_COMPARE(f.engine.runCount(), 1);
    // The pid has to be read while the engine is alive, to check afterwards that this very process
    // has gone.
    QTRY_VERIFY(f.engine.pid(1) > 0);
    const qint64 pid = f.engine.pid(1);
    QCOMPARE(f.state(), int(Provider::Connecting));

    // The deadline alone takes two seconds, so the wait is longer than the default.
    QTRY_COMPARE_WITH_TIMEOUT(f.state(), int(Provider::Error), 10000);
    QCOMPARE(f.message(), deadlinePassed);
    QCOMPARE(f.notices(), QStringList{deadlinePassed});
    QVERIFY(!StandinEngine::processExists(pid));
    // At the connect deadline the engine is killed outright, without first being asked to stop.
    // The next test shows the other order, where closing the input comes first.
    QVERIFY(!f.engine.inputClosed(1));
}

// A stop asked for by the user succeeds even if the engine does not cooperate: it ends in
// Disconnected, with no message and no notice.
void EngineSessionTest::engineIgnoringClosedInputIsKilledAtTheStopDeadline()
{
    EngineFixture f;
    f.start();
    ClientProvider::Timeouts timeouts = EngineFixture::shortTimeouts();
    timeouts.stopMs = 600;
    f.provider->setTimeouts(timeouts);
    // The engine goes on reporting after it was asked to stop; those lines are ignored.
    f.engine.setScript({StandinEngine::printConnected(20, 0), QStringLiteral("ignore-close"),
                        QStringLiteral("after 250"), StandinEngine::printConnected(99, 0),
                        QStringLiteral("print {\"error\":\"late\"}")});
    QVERIFY(f.connectAndGrant());
    QTRY_COMPARE(f.state(), int(Provider::Connected));
    const qint64 pid = f.engine.pid(1);

    f.provider->disconnectSession();
    QTRY_VERIFY(f.engine.inputClosed(1));
    // The 400 ms reach past the engine's late lines, due after 250 ms, but not to the stop
    // deadline of 600 ms. The engine must therefore still be alive below, and its late lines have
    // had time to arrive.
    QTest::qWait(400);
    QCOMPARE(f.state(), int(Provider::Disconnecting));
    QVERIFY(StandinEngine::processExists(pid));

    QTRY_COMPARE(f.state(), int(Provider::Disconnected));
    QCOMPARE(f.message(), QString());
    QVERIFY(f.notices().isEmpty());
    QVERIFY(!StandinEngine::processExists(pid));
    QCOMPARE(f.sessions().size(), 1);
    // The record keeps the 20 ms measured before the stop; 99 would mean that a late line had been
    // taken in.
    QCOMPARE(f.sessions().first().toMap().value(QStringLiteral("rtt")), QVariant(20));
}

void EngineSessionTest::lineThatIsNotJsonOnlyEmitsChanged()
{
    EngineFixture f;
    f.start();
    // The pause separates the two lines, so the change caused by the unreadable one can be counted
    // by itself before the engine connects.
    f.engine.setScript({QStringLiteral("print this is not json"), QStringLiteral("after 300"),
                        StandinEngine::printConnected(25, 0)});
    QVERIFY(f.connectAndGrant());
    // No event loop has run since the grant, so the engine's output is not part of this count yet.
    const int afterStart = int(f.changes->size());
    QTRY_COMPARE(int(f.changes->size()), afterStart + 1);
    QCOMPARE(f.state(), int(Provider::Connecting));
    QCOMPARE(f.message(), QString());
    QVERIFY(f.notices().isEmpty());
    QTRY_COMPARE(f.state(), int(Provider::Connected));
}

// An error line does not end a running connection, but it decides the state in which a later stop
// leaves the provider.
void EngineSessionTest::errorLineThenNormalStopEndsInError()
{
    EngineFixture f;
    f.start();
    const QString engineError = QStringLiteral("خطای موتور: دسترسی رد شد");
    // The text on the error channel must not replace the message; the check after the engine's
    // exit would show it if it did.
    f.engine.setScript({StandinEngine::printConnected(20, 0),
                        QStringLiteral("print {\"error\":\"%1\"}").arg(engineError),
                        QStringLiteral("stderr noise on the error channel")});
    QVERIFY(f.connectAndGrant());
    // Waits for the notice and not for Connected, because the connected line comes first and the
    // error may still be on its way.
    QTRY_COMPARE(f.notices(), QStringList{engineError});
    QCOMPARE(f.state(), int(Provider::Connected));
    QCOMPARE(f.message(), engineError);

    f.provider->disconnectSession();
    QTRY_COMPARE(f.state(), int(Provider::Error));
    QCOMPARE(f.message(), engineError);
    QCOMPARE(f.sessions().size(), 1);
}

void EngineSessionTest::floodingOrOverlongOutputIsCapped_data()
{
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<int>("state");
    // Compared in the rows that end in Connected; the rows that end in Error carry -1 as a filler.
    QTest::addColumn<int>("rtt");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("notices");

    const QString connected = StandinEngine::printConnected(20, 0);
    const qint64 mib = 1 << 20;
    // A line longer than any status line: the engine is stopped as failed, unread.
    QTest::newRow("100 MiB error line")
        << QStringList{connected, QStringLiteral("raw {\"error\":\""),
                       QStringLiteral("fill %1").arg(100 * mib), QStringLiteral("print \"}")}
        << int(Provider::Error) << -1 << engineStopped << QStringList{engineStopped};
    // With no line feed there is no complete line to judge, so the cap has to apply to the bytes
    // still waiting for their end.
    QTest::newRow("200 MiB without a line feed")
        << QStringList{connected, QStringLiteral("fill %1").arg(200 * mib)} << int(Provider::Error)
        << -1 << engineStopped << QStringList{engineStopped};
    // The flood says 7 and the line after it says 9, so a final value of 9 proves that the
    // provider read through all 200,000 lines.
    QTest::newRow("200k connected lines")
        << QStringList{QStringLiteral(
                           "flood 200000 {\"connected\":true,\"rtt\":7,\"lossPercent\":0}"),
                       StandinEngine::printConnected(9, 0)}
        << int(Provider::Connected) << 9 << QString() << QStringList();
    // A long error within the line cap is shown cut.
    const QString longError(60000, QLatin1Char('e'));
    QTest::newRow("60 KB error text")
        << QStringList{connected, QStringLiteral("print {\"error\":\"%1\"}").arg(longError)}
        << int(Provider::Connected) << 20 << longError.left(300) + QChar(0x2026)
        << QStringList{longError.left(300) + QChar(0x2026)};
}

// Feeds the provider far more output than it should hold, and checks the outcome, the number of
// change signals and the memory used.
void EngineSessionTest::floodingOrOverlongOutputIsCapped()
{
    QFETCH(QStringList, script);
    QFETCH(int, state);
    QFETCH(int, rtt);
    QFETCH(QString, message);
    QFETCH(QStringList, notices);

    // Read before the fixture exists, so the provider's own memory counts as growth too.
    const qint64 peakBefore = peakMemoryKiB();
    EngineFixture f;
    f.start();
    f.engine.setScript(script);
    QVERIFY(f.connectAndGrant());
    const auto rttShown = [&f] {
        return f.model().value(QStringLiteral("gateway")).toMap().value(QStringLiteral("rtt"));
    };
    // The state, the message and the delay are tested together, since the rows ending in Connected
    // reach that state long before their output has been read. The limit allows for up to 200 MiB
    // through a pipe.
    QTRY_VERIFY_WITH_TIMEOUT(f.state() == state && f.message() == message &&
                                 (state != Provider::Connected || rttShown() == QVariant(rtt)),
                             30000);
    // One changed() per read of the output, not per line; nothing of the flood is kept.
    QVERIFY2(f.changes->size() < 20000, qPrintable(QString::number(f.changes->size())));
    QCOMPARE(f.notices(), notices);
    // AddressSanitizer keeps freed memory in its quarantine (256 MiB by default), so there the
    // peak says nothing of what the provider holds.
#if !defined(TOVRIN_ADDRESS_SANITIZER)
    const qint64 grownKiB = peakMemoryKiB() - peakBefore;
    // 64 MiB is well below the 100 and 200 MiB that the engine writes, so keeping either output in
    // memory would break the limit.
    QVERIFY2(grownKiB < 64 * 1024, qPrintable(QString::number(grownKiB)));
#else
    // Keeps the variable in use in builds where the check above is left out, which avoids a
    // compiler warning.
    Q_UNUSED(peakBefore);
#endif
}

void EngineSessionTest::missingOrNonExecutableEngine_data()
{
    QTest::addColumn<bool>("fileExists");
    QTest::newRow("missing") << false;
    // The file is there but has no execute permission, so looking for its existence alone would
    // not be enough.
    QTest::newRow("not executable") << true;
}

void EngineSessionTest::missingOrNonExecutableEngine()
{
    QFETCH(bool, fileExists);

    EngineFixture f;
    QTemporaryDir emptyFolder;
    if (fileExists) {
        QFile engine(emptyFolder.filePath(QStringLiteral("tovrin-tunnel")));
        QVERIFY(engine.open(QIODevice::WriteOnly));
        engine.write("#!/bin/sh\nexit 0\n");
        engine.close();
        // Reading and writing for the owner, with no execute bit.
        QVERIFY(engine.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    }
    f.start();
    f.provider->setProgramFolder(emptyFolder.path());

    // The request still goes out: the missing engine comes to light when the grant tries to launch
    // it.
    QVERIFY(f.connectAndGrant());
    QTRY_COMPARE(f.state(), int(Provider::Error));
    QCOMPARE(f.message(), engineUnavailable);
    // This failure appears in the state and the message but is not announced as a notice, unlike
    // an engine that stops by itself.
    QVERIFY(f.notices().isEmpty());
    QVERIFY(f.sessions().isEmpty());

    // No deadline or renewal is left running.
    const int requests = f.profileRequests();
    // More than two renewal intervals of 150 ms, so a renewal timer left running would send a
    // request in this time.
    QTest::qWait(400);
    QCOMPARE(f.profileRequests(), requests);
    QCOMPARE(f.state(), int(Provider::Error));
}

void EngineSessionTest::connectFailsBeforeAnyRequest_data()
{
    QTest::addColumn<bool>("signIn");
    QTest::addColumn<bool>("offerRoute");
    QTest::addColumn<bool>("listLoading");
    QTest::addColumn<QString>("expected");

    // Each row breaks one condition and leaves the others met, so the expected text can come from
    // that condition alone. The texts ask the user to sign in, say that the node list is being
    // fetched, and ask for a server to be chosen.
    QTest::newRow("signed out") << false << true << false
                                << QStringLiteral("ابتدا وارد حساب شوید.");
    QTest::newRow("list loading") << true << true << true
                                  << QStringLiteral("فهرست نودها در حال دریافت است.");
    QTest::newRow("no route") << true << false << false
                              << QStringLiteral("از فهرست پنل، یک سرور بازی انتخاب کنید.");
}

void EngineSessionTest::connectFailsBeforeAnyRequest()
{
    QFETCH(bool, signIn);
    QFETCH(bool, offerRoute);
    QFETCH(bool, listLoading);
    QFETCH(QString, expected);

    EngineFixture f;
    f.start(offerRoute ? QVariantList{EngineFixture::offeredNode()} : QVariantList{});
    // start() signs in every time, so the signed-out row signs out again afterwards.
    if (!signIn)
        f.provider->setAccount(false, QString());
    // Nobody answers this request for the list, so the provider is still fetching when the
    // connection is tried.
    if (listLoading)
        f.provider->refreshServers();
    // Confirms the starting point, so that a failure below is not blamed on connectSession().
    QCOMPARE(f.model().value(QStringLiteral("fetching")).toBool(), listLoading);
    f.provider->connectSession();
    QCOMPARE(f.profileRequests(), 0);
    QCOMPARE(f.state(), int(Provider::Error));
    QCOMPARE(f.message(), expected);
    QCOMPARE(f.notices(), QStringList{expected});
}

// Asks for the route check once before and once after the handshake; each answer comes as a
// notice.
void EngineSessionTest::checkRouteTellsWhetherTheHandshakeIsConfirmed()
{
    EngineFixture f;
    f.start();
    f.engine.setScript({QStringLiteral("after 300"), StandinEngine::printConnected(20, 0)});
    QVERIFY(f.connectAndGrant());
    f.changes->clear();
    f.provider->checkRoute();
    QCOMPARE(f.notices(), QStringList{QStringLiteral("ابتدا به نود وصل شوید.")});
    QTRY_COMPARE(f.state(), int(Provider::Connected));
    f.provider->checkRoute();
    // Notices add up over the test, so the second answer is the last one in the list.
    QCOMPARE(f.notices().last(),
             QStringLiteral("دست‌دهی نود تأیید شده است."));
}

void EngineSessionTest::togglingAGameWhileConnectedReconnects()
{
    EngineFixture f;
    // Belongs between the fixture and start(): the fixture's constructor clears the settings and
    // enters the temporary folder, and the binding has to be stored before the provider is
    // created.
    QSettings().setValue(QStringLiteral("executables/valorant"),
                         EngineFixture::makeLaunchFile(QStringLiteral("valorant.exe")));
    f.start();
    QVERIFY(f.connectUp());

    // The engine receives its paths once, in its start line, so a changed set of games needs a new
    // engine and a new grant.
    f.provider->toggleGame(QStringLiteral("valorant"));
    QCOMPARE(f.state(), int(Provider::Disconnecting));

    // The new attempt starts only after the old engine has exited.
    QTRY_COMPARE(f.state(), int(Provider::Connecting));
    // The first engine was asked to stop in the ordinary way, by closing its input.
    QVERIFY(f.engine.inputClosed(1));
    const QList<QVariant> request = f.lastRequest();
    // A fresh attempt with the new games, not a renewal of the old one.
    QCOMPARE(request.at(2).toBool(), false);
    QCOMPARE(request.at(3).toStringList(),
             (QStringList{QStringLiteral("cs2"), QStringLiteral("valorant")}));
    // The interrupted connection is recorded as a session of its own.
    QCOMPARE(f.sessions().size(), 1);

    // The script set by connectUp() is still in place, so the second engine connects as the first
    // one did.
    f.provider->receiveProfile(f.lastRequestId(), false, EngineFixture::validProfile(), {});
    QTRY_COMPARE(f.state(), int(Provider::Connected));
    QCOMPARE(f.engine.runCount(), 2);
    const QJsonObject start = QJsonDocument::fromJson(f.engine.startLine(2)).object();
    QCOMPARE(start.value(QStringLiteral("paths")).toArray(),
             (QJsonArray{f.canonicalLaunchFile(QStringLiteral("cs2.exe")),
                         f.canonicalLaunchFile(QStringLiteral("valorant.exe"))}));
}

void EngineSessionTest::togglingTheLastGameOffDoesNotReconnect()
{
    EngineFixture f;
    f.start();
    QVERIFY(f.connectUp());
    // Taken before the toggle, so that the loop below examines the requests sent after it.
    const int requests = f.profileRequests();

    f.provider->toggleGame(QStringLiteral("cs2"));
    QTRY_COMPARE(f.state(), int(Provider::Disconnected));
    // Time for an unwanted new attempt to show itself after the old engine has gone.
    QTest::qWait(200);
    QCOMPARE(f.state(), int(Provider::Disconnected));
    QCOMPARE(f.engine.runCount(), 1);
    for (int i = requests; i < f.profileRequests(); ++i)
        QVERIFY(f.requests->at(i).at(2).toBool()); // renewals only, no new attempt
    QCOMPARE(f.sessions().size(), 1);
}

// Without an engine to wait for, the new attempt with the new games starts at once, and the
// grant of the abandoned attempt is dropped.
void EngineSessionTest::togglingAGameWhileTheGrantIsAwaitedReconnectsAtOnce()
{
    EngineFixture f;
    QSettings().setValue(QStringLiteral("executables/valorant"),
                         EngineFixture::makeLaunchFile(QStringLiteral("valorant.exe")));
    f.start();
    f.provider->connectSession();
    // The toggle replaces the attempt, so its id has to be saved to deliver the late grant further
    // down.
    const quint64 abandoned = f.lastRequestId();

    f.provider->toggleGame(QStringLiteral("valorant"));
    QCOMPARE(f.state(), int(Provider::Connecting));
    // Both requests are already counted when toggleGame() returns, as there is no engine whose
    // exit has to come first.
    QCOMPARE(f.profileRequests(), 2);
    QVERIFY(f.lastRequestId() != abandoned);
    QCOMPARE(f.lastRequest().at(2).toBool(), false);
    QCOMPARE(f.lastRequest().at(3).toStringList(),
             (QStringList{QStringLiteral("cs2"), QStringLiteral("valorant")}));

    f.provider->receiveProfile(abandoned, false, EngineFixture::validProfile(), {});
    QCOMPARE(f.engine.runCount(), 0);
    f.engine.setScript({StandinEngine::printConnected(20, 0)});
    f.provider->receiveProfile(f.lastRequestId(), false, EngineFixture::validProfile(), {});
    QTRY_COMPARE(f.state(), int(Provider::Connected));
    // The single run belongs to the second attempt; the abandoned grant has launched nothing in
    // the meantime either.
    QCOMPARE(f.engine.runCount(), 1);
}

void EngineSessionTest::togglingTheLastGameOffWhileTheGrantIsAwaitedStops()
{
    EngineFixture f;
    f.start();
    f.provider->connectSession();

    f.provider->toggleGame(QStringLiteral("cs2"));
    // With no engine running the state goes straight to Disconnected, and with no game left no new
    // attempt follows.
    QCOMPARE(f.state(), int(Provider::Disconnected));
    QCOMPARE(f.profileRequests(), 1);
    QCOMPARE(f.message(), QString());
    QVERIFY(f.notices().isEmpty());
}

void EngineSessionTest::refreshServersWaitsForTheConnection_data()
{
    QTest::addColumn<int>("state");
    addStateRow(Provider::Connecting);
    addStateRow(Provider::Connected);
}

// A refresh asked for during an attempt or a connection sends nothing and does not mark the list
// as being fetched.
void EngineSessionTest::refreshServersWaitsForTheConnection()
{
    QFETCH(int, state);
    EngineFixture f;
    f.start();
    QVERIFY(reach(f, state));
    // Created after the sign-in, so a request for the list made at that point is not counted.
    QSignalSpy serverRequests(f.provider.get(), &ClientProvider::requestServers);

    f.provider->refreshServers();
    QCOMPARE(serverRequests.size(), 0);
    QCOMPARE(f.model().value(QStringLiteral("fetching")).toBool(), false);
    QCOMPARE(f.state(), state);
}

void EngineSessionTest::selectServerChangesNothingWhileAConnectionRuns_data()
{
    QTest::addColumn<int>("state");
    addStateRow(Provider::Connecting);
    addStateRow(Provider::Connected);
    addStateRow(Provider::Disconnecting);
}

// The route is fixed while a connection is being made, is up or is being taken down. A selection
// in that time is ignored, not stored for later.
void EngineSessionTest::selectServerChangesNothingWhileAConnectionRuns()
{
    QFETCH(int, state);
    EngineFixture f;
    // The second node makes the selection a valid one, so it can be turned down only because of
    // the connection's state.
    f.start({EngineFixture::offeredNode(QStringLiteral("n1")),
             EngineFixture::offeredNode(QStringLiteral("n2"))});
    QVERIFY(reach(f, state));
    f.changes->clear();

    f.provider->selectServer(QStringLiteral("n2"));
    QCOMPARE(f.model().value(QStringLiteral("selectedServer")).toString(), QStringLiteral("n1"));
    QCOMPARE(f.changes->size(), 0);
    // The fixture started from cleared settings, so an entry under this prefix would mean that the
    // choice had been saved.
    QVERIFY(QSettings().allKeys().filter(QStringLiteral("gameServer/")).isEmpty());
}

void EngineSessionTest::messageIsClearedByANewAccountOrRoute_data()
{
    QTest::addColumn<bool>("changeAccount");
    QTest::newRow("account change") << true;
    QTest::newRow("route selection") << false;
}

// A refused grant leaves the provider in Error with a message, and either action has to remove it.
void EngineSessionTest::messageIsClearedByANewAccountOrRoute()
{
    QFETCH(bool, changeAccount);
    EngineFixture f;
    f.start({EngineFixture::offeredNode(QStringLiteral("n1")),
             EngineFixture::offeredNode(QStringLiteral("n2"))});
    f.provider->connectSession();
    f.provider->receiveProfile(f.lastRequestId(), false, {}, QStringLiteral("رد شد"));
    QCOMPARE(f.state(), int(Provider::Error));
    QCOMPARE(f.message(), QStringLiteral("رد شد"));

    // The account row signs in under the same name as before, so even that has to clear the
    // message.
    if (changeAccount)
        f.provider->setAccount(true, QStringLiteral("player"));
    else
        f.provider->selectServer(QStringLiteral("n2"));
    QCOMPARE(f.message(), QString());
}

void EngineSessionTest::answerAfterTheEngineExitedByItselfIsIgnored_data()
{
    QTest::addColumn<bool>("renew");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("unanswered");
    // The three rows cover the kinds of answer that can still be on their way: a repeated first
    // grant, a refusal, and the report that no answer came.
    QTest::newRow("grant") << false << QString() << false;
    QTest::newRow("refused renewal")
        << true << QStringLiteral("اشتراک شما به پایان رسیده است.") << false;
    QTest::newRow("unanswered renewal")
        << true << QStringLiteral("دریافت مجوز اتصال از پنل ممکن نشد.") << true;
}

// When the engine has gone the attempt is over, so an answer with its id must not change the
// state, replace the message or launch another engine.
void EngineSessionTest::answerAfterTheEngineExitedByItselfIsIgnored()
{
    QFETCH(bool, renew);
    QFETCH(QString, error);
    QFETCH(bool, unanswered);
    EngineFixture f;
    f.start();
    f.engine.setScript({StandinEngine::printConnected(20, 0), QStringLiteral("exit 0")});
    QVERIFY(f.connectAndGrant());
    QTRY_COMPARE(f.state(), int(Provider::Error));
    QCOMPARE(f.message(), engineStopped);
    QCOMPARE(f.notices(), QStringList{engineStopped});
    // Clears what the engine's exit caused, so the counts below belong to the late answer.
    f.changes->clear();
    f.noticeSpy->clear();

    // The answer carries the id of the attempt whose engine has gone.
    if (unanswered)
        f.provider->receiveUnansweredRenewal(f.lastRequestId(), error);
    else
        f.provider->receiveProfile(f.lastRequestId(), renew, EngineFixture::validProfile(), error);
    QCOMPARE(f.changes->size(), 0);
    QVERIFY(f.notices().isEmpty());
    QCOMPARE(f.state(), int(Provider::Error));
    QCOMPARE(f.message(), engineStopped);
    QCOMPARE(f.engine.runCount(), 1);
}

// A session belongs to the account that started it: another account ends the connection, and the
// stop is an ordinary one without an error.
void EngineSessionTest::accountChangeDuringASessionEndsIt()
{
    EngineFixture f;
    f.start();
    QVERIFY(f.connectUp());

    f.provider->setAccount(true, QStringLiteral("someone-else"));
    QCOMPARE(f.state(), int(Provider::Disconnecting));
    // The model already shows the new account's history while the old engine is still stopping.
    QVERIFY(f.sessions().isEmpty());
    QTRY_COMPARE(f.state(), int(Provider::Disconnected));
    // The session was filed under the old account, so the new account's history stays empty.
    QVERIFY(f.sessions().isEmpty());
    QCOMPARE(f.message(), QString());
}

void EngineSessionTest::destroyingTheProviderStopsTheEngine_data()
{
    QTest::addColumn<bool>("ignoresClose");
    QTest::newRow("engine stops when asked") << false;
    QTest::newRow("engine has to be killed") << true;
}

// The destructor cannot rely on the event loop, so it stops the engine while it blocks: it closes
// the input, waits, and kills a process that is still there.
void EngineSessionTest::destroyingTheProviderStopsTheEngine()
{
    QFETCH(bool, ignoresClose);

    EngineFixture f;
    f.start();
    ClientProvider::Timeouts timeouts = EngineFixture::shortTimeouts();
    // An obedient engine ends within these 300 ms; the other is killed after them.
    timeouts.shutdownWaitMs = 300;
    timeouts.shutdownKillWaitMs = 1500;
    f.provider->setTimeouts(timeouts);
    QStringList script{StandinEngine::printConnected(20, 0)};
    if (ignoresClose)
        script.append(QStringLiteral("ignore-close"));
    f.engine.setScript(script);
    QVERIFY(f.connectAndGrant());
    QTRY_COMPARE(f.state(), int(Provider::Connected));
    // Read now, since the check after the destruction needs the pid of a process that has gone by
    // then.
    const qint64 pid = f.engine.pid(1);

    f.changes->clear();
    QElapsedTimer clock;
    clock.start();
    // The spies belong to the fixture and outlive the provider, so they still hold what was
    // emitted during its destruction.
    f.provider.reset();
    // Waiting out the kill wait as well would take 1800 ms.
    QVERIFY(clock.elapsed() < 1500);
    // Only the cancellation of the (idle) region test reports a change: no exit handler ran.
    QCOMPARE(f.changes->size(), 1);
    QVERIFY(f.notices().isEmpty());
    // Holds for both rows: even the engine that has to be killed was first asked to stop.
    QVERIFY(f.engine.inputClosed(1));
    QVERIFY(!StandinEngine::processExists(pid));
}

// Runs the tests under a QCoreApplication, which gives them an event loop without needing a
// display.
QTEST_GUILESS_MAIN(EngineSessionTest)
#include "EngineSessionTest.moc"
