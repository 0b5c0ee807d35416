#include "app/DesktopLink.h"

#include "loopback/Peers.h"
#include "platform/LinkScheme.h"
#include "platform/LocalChannel.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QEvent>
#include <QFile>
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
constexpr int relistenPause = 250;
constexpr qint64 channelBuffer = 100;
// A later copy says one line and goes; a few at once are plenty.
constexpr int channelPeerLimit = 8;
constexpr qint64 longestLine = 90;
const QByteArray showMessage = QByteArrayLiteral("show");

QString channelName(const QString &lock)
{
    const QByteArray digest =
        QCryptographicHash::hash(lock.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("Tovrin-") + QString::fromLatin1(digest.left(24));
}

// Empty when the user has no private place for a channel.
QString channelAddress(const QString &lock)
{
    const std::filesystem::path address = platform::localChannelAddress(
        channelName(lock).toStdString(), QFileInfo(lock).path().toStdU16String());
    return QString::fromStdU16String(address.u16string());
}

// Where a running copy of this user's may listen, the own channel's address first.
std::vector<std::filesystem::path> handOverAddresses(const QString &lock)
{
    return platform::localChannelAddresses(channelName(lock).toStdString(),
                                           QFileInfo(lock).path().toStdU16String());
}

// Writes the message on a connection the platform made and checked; true once all of it has
// left this process (a connection that breaks first counts as a failed attempt).
bool deliver(std::intptr_t descriptor, const QByteArray &message)
{
    QLocalSocket socket;
    if (!socket.setSocketDescriptor(qintptr(descriptor))) {
        platform::closeChannelConnection(descriptor); // not taken by the socket
        return false;
    }
    const QByteArray line = message + '\n';
    qint64 written = 0;
    QObject::connect(&socket, &QLocalSocket::bytesWritten,
                     [&written](qint64 bytes) { written += bytes; });
    socket.write(line);
    socket.flush();
    while (written < line.size() && socket.bytesToWrite() > 0 &&
           socket.waitForBytesWritten(writeWait)) {
    }
    socket.disconnectFromServer();
    return written == line.size();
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
    connect(&server, &QLocalServer::newConnection, this, &DesktopLink::acceptConnections);
    server.installEventFilter(this);
    relistenTimer.setSingleShot(true);
    relistenTimer.setInterval(relistenPause);
    connect(&relistenTimer, &QTimer::timeout, this, &DesktopLink::listenAgain);
}

DesktopLink::~DesktopLink()
{
    server.removeEventFilter(this);
}

bool DesktopLink::start(const QStringList &arguments)
{
    const QByteArray message = activationMessage(arguments);
    if (lockFile.tryLock(0))
        return runAsFirstCopy(message);
    if (lockFile.error() != QLockFile::LockFailedError)
        return true;
    if (handOver(message))
        return false;
    // No copy answered, so the lock may name none that Qt can recognise: a file left empty or
    // unreadable by a crash, or one written on another machine. Qt removes it only when no
    // process holds it, so a running copy without a channel keeps its lock.
    const QFileInfo lock(lockFile.fileName());
    if (lock.exists() && !lock.isWritable())
        QFile::setPermissions(lock.filePath(), QFile::ReadOwner | QFile::WriteOwner);
    // Two copies started together must not both remove the lock: the second would remove the
    // one the first has just made. Only the holder of this second lock may take over.
    QLockFile takeover(lockFile.fileName() + QStringLiteral(".rmlock"));
    if (takeover.tryLock(0) && lockFile.removeStaleLockFile() && lockFile.tryLock(0))
        return runAsFirstCopy(message);
    return false;
}

bool DesktopLink::runAsFirstCopy(const QByteArray &message)
{
    if (!listen()) {
        qWarning("The activation channel cannot be made at \"%s\": later starts will not reach "
                 "this copy.",
                 qUtf8Printable(serverName));
        return true;
    }
    serving = true;
    platform::registerLinkScheme(
        QDir::toNativeSeparators(QCoreApplication::applicationFilePath()).toStdU16String());
    if (message != showMessage) {
        const QString launchId = QString::fromLatin1(message);
        QTimer::singleShot(0, this, [this, launchId] { emit activated(launchId); });
    }
    return true;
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
    if (serverName.isEmpty())
        return false;
    QLocalServer::removeServer(serverName);
    return platform::listenFirst(serverName.toStdU16String(),
                                 [this] { return server.listen(serverName); });
}

void DesktopLink::listenAgain()
{
    if (serving && !server.isListening() && !listen())
        relistenTimer.start();
}

// Qt's local server closes itself without a word when an accept fails (at the descriptor
// limit, say). Its listening notifier, a child, goes then, as every peer does when it ends:
// each child that goes is a moment to check that the channel still listens.
bool DesktopLink::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &server && event->type() == QEvent::ChildRemoved && serving &&
        !server.isListening())
        QMetaObject::invokeMethod(this, &DesktopLink::listenAgain, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
}

bool DesktopLink::handOver(const QByteArray &message) const
{
    const std::vector<std::filesystem::path> addresses = handOverAddresses(lockFile.fileName());
    if (addresses.empty())
        return false;
    for (int attempt = 0; attempt < handOverAttempts; ++attempt) {
        for (const std::filesystem::path &address : addresses) {
            // A channel that another user made under this name is never connected to.
            const std::intptr_t descriptor = platform::connectOwnChannel(address, connectWait);
            if (descriptor != -1 && deliver(descriptor, message))
                return true;
        }
        QThread::msleep(retryPause);
    }
    qWarning("No running copy answered on its activation channel; the lock file \"%s\" is "
             "taken over if nothing holds it.",
             qUtf8Printable(lockFile.fileName()));
    return false;
}

void DesktopLink::acceptConnections()
{
    loopback::acceptPeers(server, {channelBuffer, channelTimeout, channelPeerLimit}, this,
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
