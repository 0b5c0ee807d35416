#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A wireguard-go node in a network namespace of its own, with one peer, for interop tests
// (root only). Everything it creates is removed by the destructor, whatever the outcome.
// Keys are passed as standard base64 text.
class WireGuardGoNode
{
public:
    WireGuardGoNode();
    ~WireGuardGoNode();

    // The path of a system tool ("ip", "wg", "wireguard-go"), or empty when missing.
    static QString tool(const QString &name);

    // Creates the namespace, starts wireguard-go, sets its key and its one peer and brings
    // the interface up. False (with a reason) on failure.
    bool start(const QByteArray &privateKey, const QByteArray &peerPublicKey, QString &reason);
    // The peer's last handshake (seconds since 1970), 0 for none, -1 when unreadable.
    qint64 latestHandshake() const;
    // Starts a program inside the namespace.
    void startInNamespace(QProcess &process, const QString &program) const;

    const quint16 port = 51820;

private:
    QByteArray run(const QStringList &arguments, int *exitCode = nullptr) const;

    QTemporaryDir folder;
    QString ns;
    QString iface;
    QProcess daemon;
    bool created = false;
};
