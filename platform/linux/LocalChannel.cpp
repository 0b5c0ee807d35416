#include "platform/LocalChannel.h"

#include <sys/socket.h>
#include <unistd.h>

namespace platform {

std::filesystem::path localChannelAddress(const std::string &name,
                                          const std::filesystem::path &privateFolder)
{
    return privateFolder / name;
}

// The socket file is made in a folder only this user can write, so nobody else holds the
// address before us.
bool listenFirst(const std::filesystem::path &, const std::function<bool()> &listen)
{
    return listen();
}

bool peerIsCurrentUser(std::intptr_t descriptor)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 ||
        size != sizeof peer)
        return false;
    return peer.uid == geteuid();
}

} // namespace platform
