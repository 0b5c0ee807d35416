// tovrin-hopmeter as a black box: JSON in on standard input, one line out, the exit status,
// and nothing ever on standard error. Nodes are the WireGuard library's responder on loopback.
// The probe is the one built beside the test, or the command in TOVRIN_HOPMETER (for example
// the Windows build under Wine: "tools/wine-run build/windows/bin/tovrin-hopmeter.exe").
#include "wireguard/Crypto.h"
#include "wireguard/Responder.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Encodes the key's bytes after forcing them to the asked length: 31 drops the last byte, 33
// appends one 0x5a byte. The default of 32 leaves the key unchanged.
QByteArray base64(const wireguard::Key &key, int length = 32)
{
    QByteArray bytes(reinterpret_cast<const char *>(key.data()), int(key.size()));
    bytes.resize(length, '\x5a');
    return bytes.toBase64();
}

// Returns program and arguments as separate words, so a wrapper can stand in front of the probe.
// The probe's own path has to come last, because initTestCase checks the last word as a file.
QStringList hopmeterCommand()
{
    const QString given = qEnvironmentVariable("TOVRIN_HOPMETER");
    if (!given.isEmpty())
        return QProcess::splitCommand(given);
    return {QCoreApplication::applicationDirPath() + "/tovrin-hopmeter"};
}

// What one finished process left behind. An exit code of -1 stands for a crash, which no check
// here expects.
struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Returns once the input is handed over, without waiting for the result, so that two probes can
// run at the same time. Closing the write channel gives the probe its end of input. The command
// must not be empty, since first() is called on it.
void start(QProcess &process, const QByteArray &input,
           const QStringList &command = hopmeterCommand())
{
    process.start(command.first(), command.mid(1));
    process.waitForStarted();
    process.write(input);
    process.closeWriteChannel();
}

// Collects the result of a process begun with start(), waiting at most 20 seconds. Both output
// streams are read after the wait, so they hold what was written up to the exit.
Run finish(QProcess &process)
{
    process.waitForFinished(20000);
    return Run{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
               process.readAllStandardOutput(), process.readAllStandardError()};
}

Run runHopmeter(const QByteArray &input)
{
    QProcess process;
    start(process, input);
    return finish(process);
}

// A client key pair and a node that knows it.
struct Node
{
    // Declared before the responder and set before the constructor body runs, which derives the
    // public key given to the responder from it.
    wireguard::Key clientPrivate = wireguard::Crypto::generatePrivateKey();
    wireguard::Key psk{};
    std::unique_ptr<wireguard::Responder> responder;

    // With port 0 the system picks a free port, so tests take the real one from endpoint() or
    // port() instead of assuming a number.
    explicit Node(const std::string &address = "127.0.0.1", bool withPsk = false,
                  std::uint16_t port = 0)
    {
        // The key must be filled before the responder's options are built from it below, or the
        // two ends would disagree.
        if (withPsk)
            wireguard::Crypto::randomFill(psk);
        responder = std::make_unique<wireguard::Responder>(wireguard::Responder::Options{
            wireguard::Crypto::generatePrivateKey(), wireguard::Crypto::publicKey(clientPrivate),
            psk, address, port});
    }
    // Takes the endpoint separately so that a host name can replace the responder's own address.
    // The preshared key is not included; a test that uses one adds "Psk" itself.
    QJsonObject input(const QString &endpoint) const
    {
        return {{"Private", QString(base64(clientPrivate))},
                {"Public", QString(base64(responder->publicKey()))},
                {"Endpoint", endpoint}};
    }
    QJsonObject input() const { return input(QString::fromStdString(responder->endpoint())); }
};

// Compact form matters to callers that edit the bytes: the closing brace is the last byte, and a
// field name stands directly between its quotes.
QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

class HopmeterProgramTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Qt Test runs initTestCase first, so the library is initialised before a row or a Node
        // generates keys.
        QVERIFY(wireguard::Crypto::initialise());
        const QStringList command = hopmeterCommand();
        // Checks the last word, not the first: with a wrapper the first word may be a command
        // found through PATH, while the last is the probe file.
        QVERIFY2(!command.isEmpty() && QFile::exists(command.last()),
                 qPrintable(command.join(' ') + ": no such probe"));
    }

    void refusedInputExitsOneSilently_data()
    {
        QTest::addColumn<QByteArray>("input");
        const wireguard::Key key = wireguard::Crypto::generatePrivateKey();
        const QString good = base64(key);
        // The rows built with with() start from this accepted shape and change one field, so a
        // refusal points at that field.
        const QJsonObject valid{
            {"Private", good}, {"Public", good}, {"Endpoint", "127.0.0.1:51820"}};
        auto with = [&](const QString &field, const QJsonValue &value) {
            QJsonObject object = valid;
            object.insert(field, value);
            return compact(object);
        };
        QTest::newRow("empty input") << QByteArray();
        QTest::newRow("broken JSON") << QByteArray("{\"Private\":");
        QTest::newRow("not an object") << QByteArray("[1,2]");
        QTest::newRow("bad base64") << with("Private", "not*base64!");
        // 32 bytes encode to 44 characters ending in a single "=". Chopping one character removes
        // exactly that padding.
        QTest::newRow("base64 without padding") << with("Public", good.chopped(1));
        // 31, 32 and 33 bytes all encode to 44 characters and differ only in padding (two, one or
        // no "="), so the text length cannot reveal a wrong key size. The decoded length has to be
        // checked.
        QTest::newRow("private of 31 bytes") << with("Private", QString(base64(key, 31)));
        QTest::newRow("private of 33 bytes") << with("Private", QString(base64(key, 33)));
        QTest::newRow("public of 31 bytes") << with("Public", QString(base64(key, 31)));
        QTest::newRow("public of 33 bytes") << with("Public", QString(base64(key, 33)));
        QTest::newRow("public missing")
            << compact(QJsonObject{{"Private", good}, {"Endpoint", "127.0.0.1:1"}});
        QTest::newRow("psk of 31 bytes") << with("Psk", QString(base64(key, 31)));
        QTest::newRow("key as a number") << with("Private", 5);
        QTest::newRow("no port") << with("Endpoint", "127.0.0.1");
        QTest::newRow("no endpoint") << with("Endpoint", QJsonValue::Null);
        QTest::newRow("no host") << with("Endpoint", ":51820");
        // Code that treats the host as a C string would stop at the NUL and see the valid address
        // 127.0.0.1.
        QTest::newRow("NUL byte in the host")
            << with("Endpoint", QString("127.0.0.1%1x:51820").arg(QChar(0)));
        QTest::newRow("bare IPv6 with port") << with("Endpoint", "::1:51820");
        QTest::newRow("port 0") << with("Endpoint", "127.0.0.1:0");
        // One above the largest port; cut to 16 bits it would become 0.
        QTest::newRow("port 65536") << with("Endpoint", "127.0.0.1:65536");
        QTest::newRow("port -1") << with("Endpoint", "127.0.0.1:-1");
        QTest::newRow("port not decimal") << with("Endpoint", "127.0.0.1:0x10");
        // The top-level name "invalid" is reserved and never resolves, so this row does not depend
        // on the network's names.
        QTest::newRow("host does not resolve") << with("Endpoint", "no-such-node.invalid:51820");
        // The JSON is well formed, but 5000 padding bytes push its closing brace beyond the limit.
        // Only the size can cause the refusal.
        QTest::newRow("object not ended within 4096 bytes")
            << compact(valid).chopped(1) + ",\"Pad\":\"" + QByteArray(5000, 'a') + "\"}";
    }

    void refusedInputExitsOneSilently()
    {
        QFETCH(QByteArray, input);
        const Run run = runHopmeter(input);
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out, QByteArray());
        QCOMPARE(run.err, QByteArray());
    }

    void answeringNodeGivesThreeReplies_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("withPsk");
        QTest::addColumn<QString>("pskForm"); // "absent", "null", "empty" or "key"
        QTest::addColumn<bool>("lowerCaseKeys");
        QTest::addColumn<QByteArray>("trailing");
        QTest::newRow("psk absent") << "127.0.0.1" << false << "absent" << false << QByteArray();
        QTest::newRow("psk null") << "127.0.0.1" << false << "null" << false << QByteArray();
        QTest::newRow("psk empty") << "127.0.0.1" << false << "empty" << false << QByteArray();
        QTest::newRow("psk given") << "127.0.0.1" << true << "key" << false << QByteArray();
        // Uses a preshared key so that the three key names can be respelled in one run.
        QTest::newRow("keys in any letter case")
            << "127.0.0.1" << true << "key" << true << QByteArray();
        // The whole input is longer than 4096 bytes while the object ends well within them. The
        // stray brace comes first, so searching for the last brace would find the wrong end.
        QTest::newRow("bytes after the object are ignored")
            << "127.0.0.1" << false << "absent" << false
            << QByteArray("} not json ") + QByteArray(5000, 'x');
        QTest::newRow("bracketed IPv6 literal")
            << "::1" << false << "absent" << false << QByteArray();
    }

    void answeringNodeGivesThreeReplies()
    {
        QFETCH(QString, address);
        QFETCH(bool, withPsk);
        QFETCH(QString, pskForm);
        QFETCH(bool, lowerCaseKeys);
        QFETCH(QByteArray, trailing);
        Node node(address.toStdString(), withPsk);
        if (!node.responder->isRunning())
            QSKIP("this address cannot be bound here");
        QJsonObject object = node.input();
        // "absent" matches no branch and leaves the field out.
        if (pskForm == "null")
            object.insert("Psk", QJsonValue::Null);
        else if (pskForm == "empty")
            object.insert("Psk", "");
        else if (pskForm == "key")
            object.insert("Psk", QString(base64(node.psk)));
        QByteArray input = compact(object);
        // The quotes are part of each search text, and base64 contains none, so key values cannot
        // be altered by accident.
        if (lowerCaseKeys) {
            input.replace("\"Private\"", "\"private\"")
                .replace("\"Public\"", "\"PUBLIC\"")
                .replace("\"Psk\"", "\"pSK\"");
        }
        const Run run = runHopmeter(input + trailing);
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.exitCode, 0);
        const QJsonObject result = QJsonDocument::fromJson(run.out).object();
        QCOMPARE(result.value("replies").toInt(), 3);
        // Loopback handshakes can take less than a millisecond, yet a success is reported as at
        // least 1.
        QVERIFY(result.value("ms").toInt() >= 1);
        QVERIFY(run.out.endsWith("}\n"));
        QVERIFY(run.out.startsWith("{\"ms\":"));
        // Asks the node itself, so three replies in the output must match three sessions confirmed
        // at the other end. The wait allows the node up to a second to count the last one.
        QVERIFY(node.responder->waitForConfirmedSessions(3, 1000ms));
    }

    // The two slow cases (attempts that run into the 2.5 s limit) run side by side.
    void unansweredEndpoints()
    {
        Node silent;
        // Must come before the probe starts, or its first attempt could still be answered.
        silent.responder->setSilent(true);
        QProcess silentRun;
        start(silentRun, compact(silent.input()));

        // A test host name whose first address has no node: attempt 0 fails and the list
        // rotates. The name lives in a private copy of the hosts file (needs root).
        const bool canMount =
            geteuid() == 0 && !QStandardPaths::findExecutable("unshare").isEmpty();
        // Has to outlive the rotation run: the child mounts the hosts file from this directory
        // after start() has returned.
        QTemporaryDir dir;
        Node second("127.0.0.2");
        QProcess rotationRun;
        if (canMount) {
            QFile hosts(dir.filePath("hosts"));
            QVERIFY(hosts.open(QIODevice::WriteOnly));
            // The third line is the IPv4-mapped form of the first address, a duplicate that the
            // resolver folds into the plain IPv4 text.
            hosts.write("127.0.0.1 tovrin-rotation.test\n127.0.0.2 tovrin-rotation.test\n"
                        "::ffff:127.0.0.1 tovrin-rotation.test\n");
            // Closing flushes the text to disk before the child process reads it.
            hosts.close();
            // The shell receives the hosts file as $0 and the probe command as "$@". "unshare -m"
            // keeps the mount out of the system's own view, and exec replaces the shell, so the
            // exit status and output are the probe's.
            const QString script = "mount --bind \"$0\" /etc/hosts && exec \"$@\"";
            start(rotationRun,
                  compact(second.input(
                      QString("tovrin-rotation.test:%1").arg(second.responder->port()))),
                  QStringList{"unshare", "-m", "sh", "-c", script, hosts.fileName()} +
                      hopmeterCommand());
        }

        const Run silentResult = finish(silentRun);
        QCOMPARE(silentResult.err, QByteArray());
        QCOMPARE(silentResult.exitCode, 0);
        // No answer is a valid result, not an error: exit status 0 with ms -1, unlike refused
        // input, which exits 1 and prints nothing.
        QCOMPARE(silentResult.out, QByteArray("{\"ms\":-1,\"replies\":0}\n"));

        // Skipping only here lets the silent case be checked on systems without root.
        if (!canMount)
            QSKIP("the rotation case needs root to mount a private hosts file");
        const Run rotationResult = finish(rotationRun);
        QCOMPARE(rotationResult.err, QByteArray());
        QCOMPARE(rotationResult.exitCode, 0);
        QCOMPARE(QJsonDocument::fromJson(rotationResult.out).object().value("replies").toInt(), 2);
        QCOMPARE(second.responder->confirmedSessions(), 2u);
    }
};

// Provides a QCoreApplication without a GUI, which applicationDirPath() in hopmeterCommand()
// relies on.
QTEST_GUILESS_MAIN(HopmeterProgramTest)
#include "HopmeterProgramTest.moc"
