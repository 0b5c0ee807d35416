/*
 * Runs a wireguard-go daemon in a network namespace for the length of a test. The constructor only
 * picks random names; start() then builds the node step by step with the ip and wg tools, each run
 * as a child process whose output becomes the failure reason. The other methods rely on a start()
 * that succeeded. The destructor undoes the steps in reverse and also copes with a start() that
 * stopped halfway.
 */
#include "support/WireGuardGoNode.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTest>

WireGuardGoNode::WireGuardGoNode()
{
    const QString suffix = QString::number(QRandomGenerator::global()->generate(), 16);
    ns = QStringLiteral("tovrin-dev-") + suffix;
    // Up to 8 hex digits after "tvd" make at most 11 characters, within the 15 that Linux allows
    // for an interface name.
    iface = QStringLiteral("tvd") + suffix;
}

WireGuardGoNode::~WireGuardGoNode()
{
    if (daemon.state() != QProcess::NotRunning) {
        daemon.terminate();
        if (!daemon.waitForFinished(3000)) {
            daemon.kill();
            daemon.waitForFinished(3000);
        }
    }
    // Network namespaces do not separate the file system, and a killed daemon cannot remove its
    // own socket.
    QFile::remove(QStringLiteral("/var/run/wireguard/") + iface + QStringLiteral(".sock"));
    if (created)
        run({QStringLiteral("netns"), QStringLiteral("del"), ns});
}

QString WireGuardGoNode::tool(const QString &name)
{
    const QString found = QStandardPaths::findExecutable(name);
    return found.isEmpty() ? QStandardPaths::findExecutable(name, {"/usr/sbin", "/sbin"}) : found;
}

QByteArray WireGuardGoNode::run(const QStringList &arguments, int *exitCode) const
{
    QProcess process;
    process.start(tool(QStringLiteral("ip")), arguments);
    process.waitForFinished(20000);
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return process.readAllStandardOutput() + process.readAllStandardError();
}

bool WireGuardGoNode::start(const QByteArray &privateKey, const QByteArray &peerPublicKey,
                            QString &reason)
{
    int code = 0;
    QByteArray output = run({"netns", "add", ns}, &code);
    if (code != 0) {
        reason = QStringLiteral("ip netns add: ") + QString::fromUtf8(output);
        return false;
    }
    // Set before the later steps, so the destructor deletes the namespace even if one of them
    // fails.
    created = true;
    run({"-n", ns, "link", "set", "lo", "up"});
    // With -f the daemon stays in the foreground, so QProcess can watch and stop it.
    daemon.start(tool("ip"), {"netns", "exec", ns, tool("wireguard-go"), "-f", iface});
    const QString socket = QStringLiteral("/var/run/wireguard/") + iface + QStringLiteral(".sock");
    if (!QTest::qWaitFor([&] { return QFileInfo::exists(socket); }, 2000)) {
        reason = QStringLiteral("wireguard-go did not start");
        return false;
    }
    const QString keyFile = folder.filePath(QStringLiteral("node.key"));
    QFile key(keyFile);
    key.open(QIODevice::WriteOnly);
    // Access is narrowed to the owner before the key is written.
    key.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    key.write(privateKey + '\n');
    key.close();
    output = run({"netns", "exec", ns, tool("wg"), "set", iface, "private-key", keyFile,
                  "listen-port", QString::number(port), "peer", QString::fromLatin1(peerPublicKey),
                  "allowed-ips", "10.78.0.2/32"},
                 &code);
    if (code != 0) {
        reason = QStringLiteral("wg set: ") + QString::fromUtf8(output);
        return false;
    }
    run({"-n", ns, "addr", "add", "10.78.0.1/24", "dev", iface});
    run({"-n", ns, "link", "set", iface, "up"});
    return true;
}

qint64 WireGuardGoNode::latestHandshake() const
{
    // One peer gives one line, "<key>\t1700000000", hence two fields; an error text without a tab
    // gives one field and so -1.
    const QList<QByteArray> fields =
        run({"netns", "exec", ns, tool("wg"), "show", iface, "latest-handshakes"})
            .trimmed()
            .split('\t');
    return fields.size() == 2 ? fields.at(1).toLongLong() : -1;
}

void WireGuardGoNode::startInNamespace(QProcess &process, const QString &program) const
{
    process.start(tool(QStringLiteral("ip")),
                  {QStringLiteral("netns"), QStringLiteral("exec"), ns, program});
}
