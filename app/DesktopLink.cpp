#include "app/DesktopLink.h"

#include "loopback/Peers.h"
#include "platform/LinkScheme.h"
#include "platform/LocalChannel.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QUrl>

namespace {

constexpr int handOverAttempts = 25;
constexpr int connectWait = 120;
constexpr int retryPause = 60;
constexpr int writeWait = 1000;
constexpr qint64 channelBuffer = 100;
constexpr qint64 longestLine = 90;
const QByteArray showMessage = QByteArrayLiteral("show");

QString channelName(const QString &lock)
{
    const QByteArray digest =
        QCryptographicHash::hash(lock.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("Tovrin-") + QString::fromLatin1(digest.left(24));
}

// Beside the lock, where channels are files: the lock's folder is this user's own.
QString channelAddress(const QString &lock)
{
    const std::filesystem::path address = platform::localChannelAddress(
        channelName(lock).toStdString(), QFileInfo(lock).path().toStdU16String());
    return QString::fromStdU16String(address.u16string());
}

} // namespace

QString DesktopLink::lockPath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    QDir().mkpath(folder);
    return folder + QStringLiteral("/desktop-instance.lock");
}

DesktopLink::DesktopLink(QObject *parent)
    : QObject(parent), lockFile(lockPath()), serverName(channelAddress(lockFile.fileName()))
{
    // Only a lock whose process no longer runs is taken over; its age never counts.
    lockFile.setStaleLockTime(0);
    server.setSocketOptions(QLocalServer::UserAccessOption);
}

bool DesktopLink::start(const QStringList &arguments)
{
    const QByteArray message = activationMessage(arguments);
    if (lockFile.tryLock(0)) {
        if (!listen())
            return true;
        platform::registerLinkScheme(
            QDir::toNativeSeparators(QCoreApplication::applicationFilePath()).toStdU16String());
        if (message != showMessage) {
            const QString launchId = QString::fromLatin1(message);
            QTimer::singleShot(0, this, [this, launchId] { emit activated(launchId); });
        }
        return true;
    }
    if (lockFile.error() != QLockFile::LockFailedError)
        return true;
    handOver(message);
    return false;
}

// "show", or the launch id of a link that is given as the only argument and has exactly the
// form tovrin://open/<id>.
QByteArray DesktopLink::activationMessage(const QStringList &arguments)
{
    if (arguments.size() != 2)
        return showMessage;
    const QUrl link(arguments.at(1), QUrl::StrictMode);
    if (!link.isValid() || link.scheme() != QLatin1String("tovrin") ||
        link.host() != QLatin1String("open") || link.hasQuery() || link.hasFragment() ||
        !link.userInfo().isEmpty() || link.port() != -1)
        return showMessage;
    const QByteArray launchId = link.path(QUrl::FullyDecoded).mid(1).toUtf8();
    return loopback::isToken(launchId) ? launchId : showMessage;
}

bool DesktopLink::listen()
{
    QLocalServer::removeServer(serverName);
    const bool listening = platform::listenFirst(serverName.toStdU16String(),
                                                 [this] { return server.listen(serverName); });
    if (!listening)
        return false;
    connect(&server, &QLocalServer::newConnection, this, &DesktopLink::acceptConnections);
    return true;
}

void DesktopLink::handOver(const QByteArray &message) const
{
    for (int attempt = 0; attempt < handOverAttempts; ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(serverName, QIODevice::ReadWrite);
        // A channel that another user made under this name never hears the message.
        if (socket.waitForConnected(connectWait) &&
            platform::peerIsCurrentUser(socket.socketDescriptor())) {
            socket.write(message + '\n');
            socket.flush();
            if (socket.bytesToWrite() > 0)
                socket.waitForBytesWritten(writeWait);
            socket.disconnectFromServer();
            return;
        }
        QThread::msleep(retryPause);
    }
}

void DesktopLink::acceptConnections()
{
    loopback::acceptPeers(server, channelBuffer, channelTimeout, this,
                          [this](QLocalSocket &connection) { readActivation(connection); });
}

void DesktopLink::readActivation(QLocalSocket &connection)
{
    if (!connection.canReadLine())
        return;
    if (const auto activation = activationOf(connection.readLine(longestLine)))
        emit activated(*activation);
    connection.disconnectFromServer();
}

std::optional<QString> DesktopLink::activationOf(const QByteArray &line)
{
    const QByteArray message = line.trimmed();
    if (message == showMessage)
        return QString();
    if (loopback::isToken(message))
        return QString::fromLatin1(message);
    return std::nullopt;
}
