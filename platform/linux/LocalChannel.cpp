#include "platform/LocalChannel.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {
namespace {

// A folder (not a link to one) of the current user's that nobody else may enter.
bool isPrivateFolder(const std::filesystem::path &folder)
{
    struct stat status
    {
    };
    return lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == geteuid() && (status.st_mode & 077) == 0;
}

// A socket path must fit sockaddr_un with its terminating zero, and QLocalServer::listen wants
// one byte more to spare.
bool fitsSocketAddress(const std::filesystem::path &path)
{
    return path.native().size() + 2 <= sizeof(sockaddr_un::sun_path);
}

std::filesystem::path sharedTemporaryFolder()
{
    const std::filesystem::path folder =
        std::filesystem::path("/tmp") / ("tovrin-" + std::to_string(geteuid()));
    mkdir(folder.c_str(), 0700);
    return folder;
}

// In the user's runtime folder when it is private and short enough; empty otherwise.
std::filesystem::path runtimeAddress(const std::string &name)
{
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || *runtime != '/' || !isPrivateFolder(runtime))
        return {};
    const std::filesystem::path address = std::filesystem::path(runtime) / name;
    return fitsSocketAddress(address) ? address : std::filesystem::path();
}

// In the user's own folder under /tmp; empty when that folder is not private.
std::filesystem::path temporaryAddress(const std::string &name)
{
    const std::filesystem::path folder = sharedTemporaryFolder();
    return isPrivateFolder(folder) ? folder / name : std::filesystem::path();
}

} // namespace

std::filesystem::path localChannelAddress(const std::string &name, const std::filesystem::path &)
{
    const std::filesystem::path runtime = runtimeAddress(name);
    return runtime.empty() ? temporaryAddress(name) : runtime;
}

std::vector<std::filesystem::path> localChannelAddresses(const std::string &name,
                                                         const std::filesystem::path &)
{
    std::vector<std::filesystem::path> addresses;
    for (const std::filesystem::path &address : {runtimeAddress(name), temporaryAddress(name)})
        if (!address.empty())
            addresses.push_back(address);
    return addresses;
}

// The socket file is made in a folder only this user can use, so nobody else holds the
// address before us.
bool listenFirst(const std::filesystem::path &, const std::function<bool()> &listen)
{
    return listen();
}

std::intptr_t connectOwnChannel(const std::filesystem::path &address, int waitMs)
{
    sockaddr_un target{};
    target.sun_family = AF_UNIX;
    if (!fitsSocketAddress(address))
        return -1;
    std::memcpy(target.sun_path, address.c_str(), address.native().size() + 1);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket < 0)
        return -1;
    bool connected = ::connect(socket, reinterpret_cast<sockaddr *>(&target), sizeof target) == 0;
    if (!connected && errno == EINPROGRESS) {
        pollfd writable{socket, POLLOUT, 0};
        int error = 0;
        socklen_t size = sizeof error;
        connected = poll(&writable, 1, waitMs) == 1 &&
                    getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
    ucred peer{};
    socklen_t size = sizeof peer;
    if (!connected || getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 ||
        size != sizeof peer || peer.uid != geteuid()) {
        close(socket);
        return -1;
    }
    return socket;
}

void closeChannelConnection(std::intptr_t descriptor)
{
    close(int(descriptor));
}

} // namespace platform
