#pragma once

// Linux only: the flood tests' count of the connections a listener has closed.
#include <vector>

#include <poll.h>
#include <sys/socket.h>

// How many of the connections the far end has closed.
inline int closedByPeer(const std::vector<int> &sockets)
{
    int closed = 0;
    for (const int socket : sockets) {
        pollfd watched{socket, POLLIN, 0};
        char byte;
        if (poll(&watched, 1, 0) == 1 &&
            (watched.revents & POLLHUP || recv(socket, &byte, 1, MSG_PEEK) <= 0))
            ++closed;
    }
    return closed;
}
