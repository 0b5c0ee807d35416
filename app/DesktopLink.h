#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <optional>

class QLocalSocket;

// One running copy per user, and link activation of that copy. The running copy holds the
// instance lock and listens on a per-user local channel; a later copy hands its activation
// message ("show" or a link's launch id) over that channel and ends. The channel is the
// user's own: on Linux a socket in the user's private runtime folder; on Windows a pipe whose
// name holds a secret of the user's and that the running copy makes first. A later copy sends
// nothing to a channel whose far end runs as another user.
class DesktopLink : public QObject
{
    Q_OBJECT

public:
    explicit DesktopLink(QObject *parent = nullptr);
    ~DesktopLink() override;

    // The instance lock file in the per-user application data folder, which is created.
    static QString lockPath();

    // False when another copy runs and has been handed the activation.
    bool start(const QStringList &arguments);

    // How long a channel peer may stay connected; tests shorten it.
    void setChannelTimeout(int milliseconds) { channelTimeout = milliseconds; }

    // The message a starting copy hands over: "show", or the launch id of a link that is the
    // only argument.
    static QByteArray activationMessage(const QStringList &arguments);
    // What a line read from the channel asks for: an empty id to show the window, a launch
    // id, or nothing.
    static std::optional<QString> activationOf(const QByteArray &line);

signals:
    void activated(const QString &launchId);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool runAsFirstCopy(const QByteArray &message);
    bool listen();
    void listenAgain();
    bool handOver(const QByteArray &message) const;
    void acceptConnections();
    void readActivation(QLocalSocket &connection);

    QLocalServer server;
    QLockFile lockFile;
    QString serverName;
    QTimer relistenTimer;
    bool serving = false;
    int channelTimeout = 2000;
};
