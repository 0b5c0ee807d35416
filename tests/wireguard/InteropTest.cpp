// Interoperability with wireguard-go, an independent implementation: tovrin-hopmeter measures a
// wireguard-go node, and a wireguard-go initiator completes a handshake with our responder.
// Each case runs in a network namespace of its own, named per run, removed in every outcome.
// The probe is the one built beside the test, or the command in TOVRIN_HOPMETER (for example
// the Windows build under Wine, whose tools/wine-run starts a Wine server in the namespace).
#include "wireguard/Crypto.h"
#include "wireguard/Device.h"
#include "wireguard/Responder.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sched.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Looks in PATH first and then in the sbin directories, which PATH does not always contain. An
// empty result means the tool is not installed, and initTestCase turns that into a skip.
QString tool(const QString &name)
{
    const QString found = QStandardPaths::findExecutable(name);
    return found.isEmpty() ? QStandardPaths::findExecutable(name, {"/usr/sbin", "/sbin"}) : found;
}

// The variable may hold a whole command line, so it is split into a program and its arguments.
// Callers run the first entry and pass on the rest.
QStringList hopmeterCommand()
{
    const QString given = qEnvironmentVariable("TOVRIN_HOPMETER");
    if (!given.isEmpty())
        return QProcess::splitCommand(given);
    return {QCoreApplication::applicationDirPath() + "/tovrin-hopmeter"};
}

QByteArray base64(const wireguard::Key &key)
{
    return QByteArray(reinterpret_cast<const char *>(key.data()), int(key.size())).toBase64();
}

struct Output
{
    // Stays -1 when the program could not be started, and is set to -1 when it crashed, so a
    // comparison with 0 covers those cases too.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Output runTool(const QString &program, const QStringList &arguments, const QByteArray &input = {})
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted())
        return {};
    process.write(input);
    // Closing the channel gives the program an end of input; one that reads standard input to its
    // end would otherwise wait for more.
    process.closeWriteChannel();
    process.waitForFinished(20000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

// A wireguard-go interface in a fresh network namespace. Everything it creates is removed by
// the destructor, whatever the test's outcome.
class WireGuardGoNode
{
public:
    // Chooses names and addresses at random so that runs side by side do not collide. The suffix
    // has at most 8 hex digits, so the interface name has at most 11 characters and stays within
    // Linux's limit of 15.
    WireGuardGoNode()
    {
        const QString suffix = QString::number(QRandomGenerator::global()->generate(), 16);
        ns = "tovrin-wg-" + suffix;
        iface = "tvw" + suffix;
        const quint32 net = QRandomGenerator::global()->bounded(1u, 65000u);
        // Spreads one number over two address bytes: 258 gives 10.1.2. and the upper bound of
        // 65000 keeps the first of them at 253 or less.
        subnet = QString("10.%1.%2.").arg(net >> 8).arg(net & 255);
        keyFile = dir.filePath("node.key");
        pskFile = dir.filePath("psk");
    }

    ~WireGuardGoNode()
    {
        // The daemon is stopped before its namespace is deleted. It gets 3 seconds to end by
        // itself before it is killed.
        if (daemon.state() != QProcess::NotRunning) {
            daemon.terminate();
            if (!daemon.waitForFinished(3000)) {
                daemon.kill();
                daemon.waitForFinished(3000);
            }
        }
        // A killed daemon cannot tidy up after itself, so its control socket is removed here; if
        // the file is already gone, nothing happens.
        QFile::remove("/var/run/wireguard/" + iface + ".sock");
        // Deletes the namespace only if this object created it, so a failed start does not remove
        // one that belongs to somebody else.
        if (created)
            runTool(tool("ip"), {"netns", "del", ns});
    }

    // Creates the namespace and starts wireguard-go; false (with a reason) on failure.
    bool start(QString &reason)
    {
        const Output add = runTool(tool("ip"), {"netns", "add", ns});
        if (add.exitCode != 0) {
            reason = "ip netns add: " + QString(add.err);
            return false;
        }
        created = true;
        // The loopback interface of a new namespace is down, and the tests talk over 127.0.0.1.
        ipInNamespace({"link", "set", "lo", "up"});
        // The -f option keeps wireguard-go in the foreground, so it remains the process that the
        // destructor can stop.
        daemon.start(tool("ip"), {"netns", "exec", ns, tool("wireguard-go"), "-f", iface});
        const QString socket = "/var/run/wireguard/" + iface + ".sock";
        // The control socket is the sign that the daemon is ready for wg. Waits up to 200 times 10
        // ms, about two seconds.
        for (int i = 0; i < 200 && !QFileInfo::exists(socket); ++i)
            QTest::qWait(10);
        if (!QFileInfo::exists(socket)) {
            reason = "wireguard-go did not start: " + QString(daemon.readAllStandardError());
            return false;
        }
        return true;
    }

    // Configures the node's key and its one peer, and brings the interface up.
    bool configure(const wireguard::Key &privateKey, const wireguard::Key &peerPublic,
                   const wireguard::Key *psk, const QStringList &peerExtra, QString &reason)
    {
        // The wg tool takes keys from files, so the key is written out first and the arguments
        // name its path.
        writeSecret(keyFile, base64(privateKey));
        QStringList arguments{"set",         iface,
                              "private-key", keyFile,
                              "listen-port", QString::number(port),
                              "peer",        base64(peerPublic),
                              "allowed-ips", subnet + "2/32"};
        if (psk) {
            writeSecret(pskFile, base64(*psk));
            arguments << "preshared-key" << pskFile;
        }
        // The extra arguments go at the end because wg applies them to the peer named before them;
        // that is how a test adds an endpoint or a keepalive.
        const Output set = inNamespace(tool("wg"), arguments + peerExtra);
        if (set.exitCode != 0) {
            reason = "wg set: " + QString(set.err);
            return false;
        }
        // The node takes address 1 of the subnet, and its peer is allowed address 2.
        ipInNamespace({"addr", "add", subnet + "1/24", "dev", iface});
        ipInNamespace({"link", "set", iface, "up"});
        return true;
    }

    // The tool prints the peer's key, a tab and a time in seconds, which is 0 before the first
    // handshake. Anything that does not split into two fields, such as the output of a failed
    // call, gives -1.
    qint64 latestHandshake() const
    {
        const Output show = inNamespace(tool("wg"), {"show", iface, "latest-handshakes"});
        const QList<QByteArray> fields = show.out.trimmed().split('\t');
        return fields.size() == 2 ? fields[1].toLongLong() : -1;
    }

    Output inNamespace(const QString &program, const QStringList &arguments,
                       const QByteArray &input = {}) const
    {
        return runTool(tool("ip"), QStringList{"netns", "exec", ns, program} + arguments, input);
    }

    // Runs a function on a thread that has entered the namespace (sockets made there live in it).
    bool runInNamespace(const std::function<void()> &work) const
    {
        // The file exists once start() has added the namespace, so start() has to come first.
        const int fd =
            ::open(("/var/run/netns/" + ns).toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        bool entered = false;
        // setns changes the network namespace of the calling thread alone, so a separate thread
        // enters it and the test's own thread stays where it was. Joining at once makes it valid
        // to capture locals by reference and to close the descriptor afterwards.
        std::thread([&] {
            entered = setns(fd, CLONE_NEWNET) == 0;
            // If entering failed, the work is not run, since its sockets would end up in the wrong
            // namespace.
            if (entered)
                work();
        }).join();
        ::close(fd);
        return entered;
    }

    // A fixed port does not clash between runs, because every namespace has its own set of ports.
    const quint16 port = 51820;

private:
    void ipInNamespace(const QStringList &arguments)
    {
        runTool(tool("ip"), QStringList{"-n", ns} + arguments);
    }
    static void writeSecret(const QString &path, const QByteArray &text)
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        // Access is narrowed to the owner before the key is written, so the content is not there
        // under wider permissions.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        file.write(text + "\n");
    }

    // Holds the key files and deletes them together with the directory when the node is destroyed.
    QTemporaryDir dir;
    QString ns;
    QString iface;
    QString subnet;
    QString keyFile;
    QString pskFile;
    QProcess daemon;
    bool created = false;
};

} // namespace

class InteropTest : public QObject
{
    Q_OBJECT

private slots:
    // A skip here skips all tests of the class, so a machine without root rights or without one of
    // the tools reports skipped tests and not failed ones.
    void initTestCase()
    {
        QVERIFY(wireguard::Crypto::initialise());
        if (geteuid() != 0)
            QSKIP("network namespaces need root");
        for (const char *name : {"ip", "wg", "wireguard-go"})
            if (tool(name).isEmpty())
                QSKIP(qPrintable(QString("%1 is not installed").arg(name)));
    }

    void hopmeterMeasuresWireGuardGoNode_data()
    {
        QTest::addColumn<bool>("withPsk");
        QTest::newRow("no preshared key") << false;
        QTest::newRow("preshared key") << true;
    }

    void hopmeterMeasuresWireGuardGoNode()
    {
        QFETCH(bool, withPsk);
        WireGuardGoNode node;
        QString reason;
        QVERIFY2(node.start(reason), qPrintable(reason));
        const wireguard::Key nodePrivate = wireguard::Crypto::generatePrivateKey();
        const wireguard::Key clientPrivate = wireguard::Crypto::generatePrivateKey();
        wireguard::Key psk{};
        wireguard::Crypto::randomFill(psk);
        QVERIFY2(node.configure(nodePrivate, wireguard::Crypto::publicKey(clientPrivate),
                                withPsk ? &psk : nullptr, {}, reason),
                 qPrintable(reason));
        // Fixes the starting point: with no handshake yet, a later time above 0 can come only from
        // the probe's run.
        QCOMPARE(node.latestHandshake(), 0);

        // The probe gets its keys and endpoint as one JSON object on standard input, which keeps
        // the private key off its command line.
        QJsonObject input{{"Private", QString(base64(clientPrivate))},
                          {"Public", QString(base64(wireguard::Crypto::publicKey(nodePrivate)))},
                          {"Endpoint", QString("127.0.0.1:%1").arg(node.port)}};
        if (withPsk)
            input.insert("Psk", QString(base64(psk)));
        const QStringList probe = hopmeterCommand();
        const Output run = node.inNamespace(probe.first(), probe.mid(1),
                                            QJsonDocument(input).toJson(QJsonDocument::Compact));
        // The error output is compared before the exit code, so a failing probe shows its message
        // in the test log.
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.exitCode, 0);
        const QJsonObject result = QJsonDocument::fromJson(run.out).object();
        QCOMPARE(result.value("replies").toInt(), 3);
        QVERIFY(result.value("ms").toInt() >= 1);
        // One compact line: the object as it is written back, and a line end.
        QCOMPARE(run.out, QJsonDocument(result).toJson(QJsonDocument::Compact) + '\n');
        // wireguard-go records a handshake only once the keepalive confirmed the session.
        QTRY_VERIFY(node.latestHandshake() > 0);
    }

    void wireGuardGoInitiatorReachesOurResponder()
    {
        WireGuardGoNode node;
        QString reason;
        QVERIFY2(node.start(reason), qPrintable(reason));
        const wireguard::Key goPrivate = wireguard::Crypto::generatePrivateKey();
        const wireguard::Key ourPrivate = wireguard::Crypto::generatePrivateKey();
        wireguard::Key psk{};
        wireguard::Crypto::randomFill(psk);

        // Declared after the node and therefore destroyed before it, so the responder's socket is
        // closed before the namespace is deleted.
        std::unique_ptr<wireguard::Responder> responder;
        // The responder opens its socket on the thread that entered the namespace. A socket stays
        // in the namespace it was made in, so the object can be used from the test's thread
        // afterwards.
        QVERIFY(node.runInNamespace([&] {
            responder = std::make_unique<wireguard::Responder>(wireguard::Responder::Options{
                ourPrivate, wireguard::Crypto::publicKey(goPrivate), psk});
        }));
        QVERIFY(responder->isRunning());

        // A persistent keepalive makes wireguard-go initiate at once and then send data.
        QVERIFY2(node.configure(goPrivate, wireguard::Crypto::publicKey(ourPrivate), &psk,
                                {"endpoint", QString::fromStdString(responder->endpoint()),
                                 "persistent-keepalive", "1"},
                                reason),
                 qPrintable(reason));
        // Checks our side first and then wireguard-go's own record. The 10 seconds leave room for
        // wireguard-go to repeat an initiation that was lost.
        QVERIFY(responder->waitForConfirmedSessions(1, 10000ms));
        QTRY_VERIFY(node.latestHandshake() > 0);
        const std::string ours = responder->device().ipcGet();
        // The newline is part of the search, so it matches a time of exactly 0. The responder has
        // one peer, so finding no such line means that peer has a recorded handshake.
        QVERIFY(ours.find("last_handshake_time_sec=0\n") == std::string::npos);
    }
};

QTEST_GUILESS_MAIN(InteropTest)
#include "InteropTest.moc"
