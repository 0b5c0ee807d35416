/*
 * Runs region tests of ClientProvider with a scripted probe program and checks the results, the
 * recommendation and the requests that come out. A test takes the nodes of one region in order: it
 * asks for a profile with requestProfile, gets it through receiveProfile, starts a probe process
 * and files an entry in regionPings before the next node. probeRoute names the node in progress
 * and is empty when no test runs. The answers come from grants through answerProfiles, or by hand
 * with the id taken from a signal spy. Signing in comes first, as a signed-out provider refuses
 * the test.
 */
#include "EngineFixture.h"
#include "provider/ClientProvider.h"
#include "support/Fixtures.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Both keys go into each profile that profileFor builds. Their texts differ, so a probe input with
// the two swapped would be noticed.
const QString privateKey = QStringLiteral("YNdFirGFRrJibbnUON7tPQjNO9xKg0ADFfpMZjlUWVV=");
const QString publicKey = QStringLiteral("HIgo9xNzJMWLKASShiTqIybxZ0U3wGLiUeJ1PKf8ykw=");
// The error texts expected in regionPings: this one for a profile that cannot be read, cannotStart
// for a program that does not start, and probeFailed for a probe that ran without a usable result.
const QString generalMessage =
    QStringLiteral("یک پروفایل استاندارد WireGuard با یک Peer و خروجی اینترنت لازم است.");
const QString cannotStart = QStringLiteral("ابزار تست اجرا نشد.");
const QString probeFailed = QStringLiteral("تست مسیر انجام نشد.");

// The host name in the endpoint tells the probe program how to behave. "ms12-r3.test:1", for
// example, makes it report 12 ms and 3 replies, while names such as "hang" or "garbage" make it
// fail in a certain way.
QByteArray profileFor(const QString &endpoint, const QString &psk = {})
{
    return Fixtures::wireGuardProfile(endpoint.toUtf8(), privateKey.toLatin1(),
                                      publicKey.toLatin1(), psk.toLatin1());
}

// The id serves as the name too. Without a routes member the node is measured under its own id,
// which is then the key in regionPings.
QVariantMap node(const QString &id, const QString &region)
{
    return {{"id", id}, {"name", id}, {"region", region}};
}

// What the account service answers for one node's profile request.
struct Grant
{
    // A refusal has an empty profile and an error text. A node with no entry in grants gets both
    // members empty.
    QByteArray profile;
    QString error;
};

} // namespace

class RegionPingTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void recommendation_data();
    void recommendation();
    void failuresBecomeEntriesAndTheTestGoesOn();
    void probeThatHangsIsKilled();
    void probeThatCannotStart();
    void probeReadsTheFourMembersInOrder();
    void refusedRequestsOnlyClearTheResults();
    void noTestWhileAConnectionRuns_data();
    void noTestWhileAConnectionRuns();
    void regionWithoutNodesEndsAtOnce();
    void cancellingKillsTheProbeAndIgnoresItsLateExit();
    void lateProfileAnswerOfACancelledTestChangesNothing();
    void otherOperationsCancelTheTest_data();
    void otherOperationsCancelTheTest();
    void testingAgainRestartsFromTheFirstNode();
    void routesWithoutAnIdAreSkipped();
    void duplicateAnswerStartsNoSecondProbe();

private:
    // Has to come before testRegion: the server list arrives with the sign-in, and a signed-out
    // provider does not test.
    void signIn(const QVariantList &servers);
    void answerProfiles(int delayMs = 0);
    // Generous: a loaded machine may take long to run every probe, and the wait ends as soon as
    // the test does.
    bool waitForEnd(int timeoutMs = 60000);
    // Reads the model anew at each call, so it can be used in conditions that are polled.
    QVariantMap pings() const { return provider->model()["regionPings"].toMap(); }

    // The folder the provider starts its probe from. It is filled once in initTestCase and shared
    // by the tests, so the program file must stay in place.
    QTemporaryDir programs;
    std::unique_ptr<ClientProvider> provider;
    // Looked up when a request arrives, so a test fills it before calling testRegion.
    QHash<QString, Grant> grants;
    // Counts the answers that answerProfiles has delivered. It rises only after receiveProfile has
    // returned.
    int answered = 0;
};

void RegionPingTest::initTestCase()
{
    TestEnvironment::isolateSettings();
    // The test program is copied under the file name the provider looks for, so the provider needs
    // no special case for tests.
    QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + "/standin-hopmeter",
                        programs.filePath("tovrin-hopmeter")));
}

void RegionPingTest::init()
{
    // The settings are cleared before the provider is built, so it starts with the default game
    // selection.
    TestEnvironment::clearSettings();
    provider = std::make_unique<ClientProvider>();
    provider->setProgramFolder(programs.path());
    grants.clear();
    answered = 0;
}

void RegionPingTest::cleanup()
{
    // Destroyed after each test, also after one that failed, so that no process or pending answer
    // reaches the next test.
    provider.reset();
}

void RegionPingTest::signIn(const QVariantList &servers)
{
    QVERIFY(Fixtures::signInWithServers(*provider, servers));
}

// Answers every probe profile request from `grants`, as the account client would: later, on
// the event loop.
void RegionPingTest::answerProfiles(int delayMs)
{
    // The provider is the context of both the connection and the timer, so an answer still waiting
    // is dropped when the provider is destroyed. Call this once per test: a second connection
    // would answer each request twice.
    connect(provider.get(), &ClientProvider::requestProfile, provider.get(),
            [this, delayMs](quint64 id, const QString &server, bool renew, const QStringList &) {
                const Grant grant = grants.value(server);
                ClientProvider *target = provider.get();
                // Even a delay of 0 passes through the event loop, so the provider is not called
                // back from inside its own signal. The grant is copied here and does not follow
                // later changes to the table.
                QTimer::singleShot(delayMs, target, [=, this] {
                    target->receiveProfile(id, renew, grant.profile, grant.error);
                    ++answered;
                });
            });
}

// True at once when no test is running, so it has to follow testRegion, which sets probeRoute
// before it returns. A refused test therefore looks like a finished one, and callers check the
// results as well.
bool RegionPingTest::waitForEnd(int timeoutMs)
{
    return QTest::qWaitFor([this] { return provider->model()["probeRoute"].toString().isEmpty(); },
                           timeoutMs);
}

// The ranking looks at the number of replies first, then at the smaller time, and then keeps the
// earlier node.
void RegionPingTest::recommendation_data()
{
    QTest::addColumn<QStringList>("endpoints");
    QTest::addColumn<QString>("recommended");

    QTest::newRow("same replies, smaller time wins")
        << QStringList{"ms40-r3.test:1", "ms35-r3.test:1"} << "n2";
    // The first node is four times as fast, 20 ms against 80 ms, but has 2 replies against 3, so
    // n2 wins.
    QTest::newRow("more replies beat a smaller time")
        << QStringList{"ms20-r2.test:1", "ms80-r3.test:1"} << "n2";
    QTest::newRow("a tie keeps the earlier node")
        << QStringList{"ms30-r3.test:1", "ms30-r3.test:1"} << "n1";
    QTest::newRow("no reply is never recommended")
        << QStringList{"ms-1-r0.test:1", "ms90-r1.test:1"} << "n2";
    // With 3 replies against 1 the first node would win on count. Its time of -1 rules it out
    // before the counts are compared.
    QTest::newRow("no time is never recommended")
        << QStringList{"ms-1-r3.test:1", "ms90-r1.test:1"} << "n2";
    // When no node gives a usable result, the recommendation is an empty string.
    QTest::newRow("all failed") << QStringList{"noreplies.test:1", "exit1.test:1", "other.test:1"}
                                << "";
}

void RegionPingTest::recommendation()
{
    QFETCH(QStringList, endpoints);
    QFETCH(QString, recommended);

    QVariantList servers;
    for (int i = 0; i < endpoints.size(); ++i) {
        // Ids follow the position in the row, so "n2" in the expected column means the second
        // endpoint.
        const QString id = QStringLiteral("n%1").arg(i + 1);
        servers.append(node(id, "EU"));
        grants.insert(id, {profileFor(endpoints[i]), QString()});
    }
    // A node of another region, which must get neither an entry nor a place in the ranking.
    servers.append(node("elsewhere", "US"));
    signIn(servers);
    answerProfiles();

    provider->testRegion("EU");
    QVERIFY(waitForEnd());

    const QVariantMap results = pings();
    // Failed nodes count too: each node of the region leaves one entry, whatever became of it.
    QCOMPARE(results.size(), endpoints.size());
    QVERIFY(!results.contains("elsewhere"));
    QCOMPARE(provider->model()["recommendedRoute"].toString(), recommended);
}

void RegionPingTest::failuresBecomeEntriesAndTheTestGoesOn()
{
    // The good node stands last, so it is reached only if the test goes on after each of the five
    // failures.
    signIn({node("refused", "EU"), node("broken", "EU"), node("exit", "EU"), node("silent", "EU"),
            node("garbage", "EU"), node("good", "EU")});
    // Each node fails at a different point: the request is refused, the profile is unreadable, the
    // program exits with an error, no reply comes, or the output makes no sense.
    grants = {{"refused", {{}, QStringLiteral("سهمیه تمام شد")}},
              {"broken", {"[Interface]\nPrivateKey = nope\n", {}}},
              {"exit", {profileFor("exit1.test:1"), {}}},
              {"silent", {profileFor("noreplies.test:1"), {}}},
              {"garbage", {profileFor("garbage.test:1"), {}}},
              {"good", {profileFor("ms12-r3.test:1"), {}}}};
    answerProfiles();

    provider->testRegion("EU");
    QVERIFY(waitForEnd());

    const QVariantMap results = pings();
    const auto error = [&results](const QString &id) {
        return results.value(id).toMap().value("error").toString();
    };
    // The error text of the account service is shown as it came, not replaced by a general
    // message.
    QCOMPARE(error("refused"), QStringLiteral("سهمیه تمام شد"));
    QCOMPARE(error("broken"), generalMessage);
    QCOMPARE(error("exit"), probeFailed);
    QCOMPARE(error("silent"), probeFailed);
    QCOMPARE(error("garbage"), probeFailed);
    // The whole map is compared, so a successful entry must hold the time and the replies and no
    // error member.
    QCOMPARE(results.value("good").toMap(), QVariantMap({{"ms", 12}, {"replies", 3}}));
    QCOMPARE(provider->model()["recommendedRoute"].toString(), QStringLiteral("good"));
}

// A probe that never ends is killed by the provider's timer, whenever that fires: before or
// after the probe got going, nothing but the kill ends it.
void RegionPingTest::probeThatHangsIsKilled()
{
    ClientProvider::Timeouts timeouts;
    // Only the kill limit is shortened; the other limits keep their defaults.
    timeouts.probeKillMs = 300;
    provider->setTimeouts(timeouts);
    signIn({node("hang", "EU"), node("good", "EU")});
    QSignalSpy profileRequests(provider.get(), &ClientProvider::requestProfile);
    // Answers the latest request by hand, so that the time limits can be changed between the two
    // nodes. testRegion has to run first, since the id comes from its request.
    const auto answer = [&](const QString &endpoint) {
        provider->receiveProfile(profileRequests.last().at(0).toULongLong(), false,
                                 profileFor(endpoint), {});
    };

    provider->testRegion("EU");
    answer("hang.test:1");
    QTRY_VERIFY_WITH_TIMEOUT(pings().contains("hang"), 60000);
    QCOMPARE(pings().value("hang").toMap(), QVariantMap({{"error", probeFailed}}));

    // The test goes on with the next node, whose probe is left to finish.
    QCOMPARE(provider->model()["probeRoute"].toString(), QStringLiteral("good"));
    // The default limits come back before the second probe starts. With 300 ms still in force, a
    // slow machine could lose the good probe as well.
    provider->setTimeouts({});
    answer("ms12-r3.test:1");
    QVERIFY(waitForEnd());
    QCOMPARE(provider->model()["recommendedRoute"].toString(), QStringLiteral("good"));
}

void RegionPingTest::probeThatCannotStart()
{
    // A folder without the program makes the start itself fail. The second node shows that this is
    // filed per node and does not end the test.
    QTemporaryDir empty;
    provider->setProgramFolder(empty.path());
    signIn({node("n1", "EU"), node("n2", "EU")});
    grants = {{"n1", {profileFor("ms10-r3.test:1"), {}}},
              {"n2", {profileFor("ms10-r3.test:1"), {}}}};
    answerProfiles();

    provider->testRegion("EU");
    QVERIFY(waitForEnd());

    const QVariantMap expected{{"error", cannotStart}};
    QCOMPARE(pings().value("n1").toMap(), expected);
    QCOMPARE(pings().value("n2").toMap(), expected);
    QCOMPARE(provider->model()["recommendedRoute"].toString(), QString());
}

void RegionPingTest::probeReadsTheFourMembersInOrder()
{
    QTemporaryDir logFolder;
    const QString log = logFolder.filePath("input.log");
    // The probe process inherits the environment, so the variable must be set before testRegion.
    // It is removed after the run so that later tests write no log.
    qputenv("TOVRIN_STANDIN_PROBE_LOG", log.toLocal8Bit());
    const QString psk = QStringLiteral("FpCyhws9cxwWoV4xELtfJvjJN+zQVRPISllRWgeopVE=");
    signIn({node("n1", "EU")});
    grants = {{"n1", {profileFor("ms10-r3.test:51820", psk), {}}}};
    answerProfiles();

    provider->testRegion("EU");
    QVERIFY(waitForEnd());
    qunsetenv("TOVRIN_STANDIN_PROBE_LOG");

    QFile input(log);
    QVERIFY(input.open(QIODevice::ReadOnly));
    // The complete text is compared, so the order of the members, the line break at the end and
    // the absence of further output all count. The three keys differ, which shows a value placed
    // under the wrong name.
    QCOMPARE(
        QString::fromUtf8(input.readAll()),
        QStringLiteral("{\"Endpoint\":\"ms10-r3.test:51820\",\"Private\":\"%1\",\"Psk\":\"%2\","
                       "\"Public\":\"%3\"}\n")
            .arg(privateKey, psk, publicKey));
}

void RegionPingTest::refusedRequestsOnlyClearTheResults()
{
    signIn({node("n1", "EU")});
    grants = {{"n1", {profileFor("ms10-r3.test:1"), {}}}};
    answerProfiles();
    provider->testRegion("EU");
    QVERIFY(waitForEnd());
    // One result has to exist first, or the clearing could not be seen.
    QCOMPARE(pings().size(), 1);
    // Created after the first test, so that test's request is not counted in the total at the end.
    QSignalSpy profileRequests(provider.get(), &ClientProvider::requestProfile);

    // Nothing selected: the default selection is toggled off.
    provider->toggleGame("cs2");
    QVERIFY(provider->model()["selected"].toStringList().isEmpty());
    provider->testRegion("EU");
    QVERIFY(pings().isEmpty());
    provider->toggleGame("cs2");

    // Fetching the server list.
    provider->testRegion("EU");
    QVERIFY(waitForEnd());
    provider->refreshServers();
    // The refresh has not been answered yet, so the list counts as being fetched when the test is
    // asked for.
    QVERIFY(provider->model()["fetching"].toBool());
    provider->testRegion("EU");
    QVERIFY(pings().isEmpty());

    // Signed out.
    provider->setAccount(false, QString());
    provider->testRegion("EU");
    QVERIFY(pings().isEmpty());

    QCOMPARE(profileRequests.size(), 1); // only the one test that was allowed
    QCOMPARE(provider->model()["probeRoute"].toString(), QString());
}

void RegionPingTest::noTestWhileAConnectionRuns_data()
{
    QTest::addColumn<int>("state");
    QTest::newRow("connecting") << int(Provider::Connecting);
    QTest::newRow("connected") << int(Provider::Connected);
}

void RegionPingTest::noTestWhileAConnectionRuns()
{
    QFETCH(int, state);
    EngineFixture f;
    // Without connectUp nobody answers the profile request, so connectSession leaves the provider
    // in Connecting.
    f.start({node("n1", "EU")});
    if (state == Provider::Connected)
        QVERIFY(f.connectUp());
    else
        f.provider->connectSession();
    // Beginning a connection asks for a profile too, so the count is compared with this value and
    // not with 0.
    const int requestsBefore = f.profileRequests();

    f.provider->testRegion("EU");

    QCOMPARE(f.profileRequests(), requestsBefore);
    QCOMPARE(f.model()["probeRoute"].toString(), QString());
    QVERIFY(f.model()["regionPings"].toMap().isEmpty());
    QCOMPARE(f.state(), state);
}

void RegionPingTest::regionWithoutNodesEndsAtOnce()
{
    signIn({node("n1", "EU")});
    QSignalSpy profileRequests(provider.get(), &ClientProvider::requestProfile);

    // No wait follows: with no node to ask for, the test is over when the call returns, and no
    // profile is requested.
    provider->testRegion("Mars");

    const QVariantMap model = provider->model();
    QCOMPARE(model["probeRoute"].toString(), QString());
    QCOMPARE(model["recommendedRoute"].toString(), QString());
    QVERIFY(model["regionPings"].toMap().isEmpty());
    QCOMPARE(profileRequests.size(), 0);
}

void RegionPingTest::cancellingKillsTheProbeAndIgnoresItsLateExit()
{
    signIn({node("n1", "EU"), node("n2", "EU")});
    grants = {{"n1", {profileFor("hang.test:1"), {}}}, {"n2", {profileFor("ms10-r3.test:1"), {}}}};
    answerProfiles();

    provider->testRegion("EU");
    QProcess *probe = nullptr;
    // The kill can be checked only on a process that is really running, and the probe starts
    // later, once its profile has arrived through the event loop.
    QVERIFY(QTest::qWaitFor([&] {
        probe = provider->findChild<QProcess *>(QString(), Qt::FindDirectChildrenOnly);
        return probe && probe->state() == QProcess::Running &&
               probe->program().endsWith("tovrin-hopmeter");
    }));
    // Set up before the cancel, so the end of the process cannot be missed.
    QSignalSpy finished(probe, &QProcess::finished);
    // Turns null when the process object is deleted, so the deletion can be awaited without
    // touching the object.
    const QPointer<QProcess> killed = probe;
    // Deleted only once it has ended (Qt warns when a running process is deleted).
    QTest::failOnWarning(QRegularExpression("Destroyed while process"));

    provider->cancelRegionTest();
    // The cancel does not wait for the process: its end arrives afterwards, on the event loop.
    QVERIFY(finished.wait(2000)); // killed, not left to its hang
    QTRY_VERIFY(!killed);

    // Read after the process has ended. Its late exit must not be filed as a failure of n1, nor
    // move the test on to n2.
    const QVariantMap model = provider->model();
    QCOMPARE(model["probeRoute"].toString(), QString());
    QVERIFY(model["regionPings"].toMap().isEmpty());
    QCOMPARE(model["recommendedRoute"].toString(), QString());
}

void RegionPingTest::lateProfileAnswerOfACancelledTestChangesNothing()
{
    signIn({node("n1", "EU")});
    grants = {{"n1", {profileFor("ms10-r3.test:1"), {}}}};
    // The delay lets the cancel below come before the answer.
    answerProfiles(100);

    provider->testRegion("EU");
    QCOMPARE(provider->model()["probeRoute"].toString(), QStringLiteral("n1"));
    provider->cancelRegionTest();
    // Waits for the delivery itself and not for a fixed time, so the checks below cannot run
    // before the late answer was handled.
    QTRY_COMPARE(answered, 1);

    QVERIFY(provider->findChildren<QProcess *>().isEmpty()); // no probe was started
    QVERIFY(pings().isEmpty());
    QCOMPARE(provider->model()["probeRoute"].toString(), QString());
}

void RegionPingTest::otherOperationsCancelTheTest_data()
{
    QTest::addColumn<QString>("operation");
    QTest::newRow("game selection changed") << "toggleGame";
    QTest::newRow("connection begins") << "connectSession";
    QTest::newRow("server list refreshed") << "refreshServers";
    QTest::newRow("account changed") << "setAccount";
}

void RegionPingTest::otherOperationsCancelTheTest()
{
    QFETCH(QString, operation);
    // CS2 bound to a launch file, so that a connection can begin.
    QFile launchFile(programs.filePath("cs2.exe"));
    QVERIFY(launchFile.open(QIODevice::WriteOnly));
    launchFile.close();
    provider->bindExecutable("cs2", QUrl::fromLocalFile(launchFile.fileName()));
    signIn({node("n1", "EU"), node("n2", "EU")});
    QSignalSpy profileRequests(provider.get(), &ClientProvider::requestProfile);
    provider->testRegion("EU");
    QCOMPARE(provider->model()["probeRoute"].toString(), QStringLiteral("n1"));
    // Kept now, because connectSession can send a request of its own, after which the last one in
    // the spy would no longer belong to the test.
    const quint64 probeRequest = profileRequests.last().at(0).toULongLong();

    if (operation == "toggleGame")
        provider->toggleGame("dota");
    else if (operation == "connectSession")
        provider->connectSession();
    else if (operation == "refreshServers")
        provider->refreshServers();
    else
        provider->setAccount(true, QStringLiteral("player"));
    // The test has ended by the time each of these operations returns, with no event loop in
    // between.
    QCOMPARE(provider->model()["probeRoute"].toString(), QString());

    // The answer to the cancelled test's request starts no probe.
    provider->receiveProfile(probeRequest, false, profileFor("ms10-r3.test:1"), {});
    // Only direct children are searched, since the provider is the parent of its probe processes.
    QVERIFY(provider->findChildren<QProcess *>(QString(), Qt::FindDirectChildrenOnly).isEmpty());
    QVERIFY(pings().isEmpty());
}

void RegionPingTest::testingAgainRestartsFromTheFirstNode()
{
    signIn({node("n1", "EU"), node("n2", "EU")});
    grants = {{"n1", {profileFor("ms10-r3.test:1"), {}}},
              {"n2", {profileFor("ms20-r3.test:1"), {}}}};
    QSignalSpy profileRequests(provider.get(), &ClientProvider::requestProfile);
    answerProfiles();

    provider->testRegion("EU");
    // Waits for the first result, so that the restart has something to clear and interrupts the
    // test beyond its first node.
    QVERIFY(QTest::qWaitFor([this] { return pings().contains("n1"); }));
    provider->testRegion("EU");
    // The restart happens within the call: the first node is named again and the old results are
    // gone before any new answer.
    QCOMPARE(provider->model()["probeRoute"].toString(), QStringLiteral("n1"));
    QVERIFY(pings().isEmpty());
    QVERIFY(waitForEnd());

    QCOMPARE(pings().size(), 2);
    QCOMPARE(profileRequests.last().at(1).toString(), QStringLiteral("n2"));

    // Probe requests count up from 2^63, apart from the connection's ids that start at 0, and
    // every node and every restart takes a new one. They ask for a new grant for the selected
    // games.
    quint64 previous = quint64(1) << 63;
    for (const QList<QVariant> &request : std::as_const(profileRequests)) {
        const quint64 id = request.at(0).toULongLong();
        QVERIFY(id > previous);
        previous = id;
        QCOMPARE(request.at(2).toBool(), false);
        QCOMPARE(request.at(3).toStringList(), QStringList{"cs2"});
    }
}

// A route without an id cannot be selected, so it is not measured, and the nodes after it
// still are.
void RegionPingTest::routesWithoutAnIdAreSkipped()
{
    // One route has no id at all and the other an empty one. The node's own id is not used in
    // their place, so "odd" appears in no request and no result.
    const QVariantMap unnamedRoutes{
        {"id", "odd"},
        {"name", "odd"},
        {"region", "EU"},
        {"routes",
         QVariantList{QVariantMap{{"name", "A"}}, QVariantMap{{"id", ""}, {"name", "B"}}}}};
    signIn({node("n1", "EU"), unnamedRoutes, node("n2", "EU")});
    grants = {{"n1", {profileFor("ms30-r3.test:1"), {}}},
              {"n2", {profileFor("ms20-r3.test:1"), {}}}};
    QSignalSpy profileRequests(provider.get(), &ClientProvider::requestProfile);
    answerProfiles();

    provider->testRegion("EU");
    QVERIFY(waitForEnd());

    QCOMPARE(pings().keys(), (QStringList{"n1", "n2"}));
    // One request each for n1 and n2. n2 is then recommended, with 20 ms against 30 ms at equal
    // replies.
    QCOMPARE(profileRequests.size(), 2);
    QCOMPARE(provider->model()["recommendedRoute"].toString(), QStringLiteral("n2"));
}

// An answer that comes twice for one node starts one probe, and nothing the duplicate set off
// adds a result once the test has ended.
void RegionPingTest::duplicateAnswerStartsNoSecondProbe()
{
    signIn({node("n1", "EU"), node("n2", "EU")});
    QSignalSpy profileRequests(provider.get(), &ClientProvider::requestProfile);
    // The id is read once, so both answers belong to the same request, and both arrive before the
    // event loop runs again.
    const auto answerTwice = [this, &profileRequests] {
        const quint64 id = profileRequests.last().at(0).toULongLong();
        const QByteArray profile = profileFor("ms10-r3.test:1");
        provider->receiveProfile(id, false, profile, {});
        provider->receiveProfile(id, false, profile, {});
    };
    const auto probes = [this] {
        return provider->findChildren<QProcess *>(QString(), Qt::FindDirectChildrenOnly).size();
    };

    provider->testRegion("EU");
    answerTwice();
    // Counted straight after the two answers, while the first probe cannot have been reported as
    // finished yet.
    QCOMPARE(probes(), 1);
    // The second request shows that n1 is done. answerTwice takes the last request, so the call
    // below answers for n2.
    QVERIFY(QTest::qWaitFor([&] { return profileRequests.size() == 2; }));
    answerTwice();
    QVERIFY(waitForEnd());
    // Every probe has gone, and with it anything a second one could have reported.
    QVERIFY(QTest::qWaitFor([&] { return probes() == 0; }));

    QCOMPARE(pings().keys(), (QStringList{"n1", "n2"}));
    QCOMPARE(profileRequests.size(), 2);
    // Both nodes report 10 ms and 3 replies, so the tie keeps n1. A repeated answer must not upset
    // that order.
    QCOMPARE(provider->model()["recommendedRoute"].toString(), QStringLiteral("n1"));
}

// Runs without a GUI but with an event loop, which the timers, the processes and the waits above
// depend on.
QTEST_GUILESS_MAIN(RegionPingTest)
#include "RegionPingTest.moc"
