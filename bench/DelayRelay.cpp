#include "DelayRelay.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

sockaddr_in loopback(std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

int boundSocket()
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    const sockaddr_in any = loopback(0);
    bind(fd, reinterpret_cast<const sockaddr *>(&any), sizeof any);
    return fd;
}

} // namespace

DelayRelay::DelayRelay(std::uint16_t nodePort, std::chrono::microseconds delay)
    : delay(delay), clientSide(boundSocket()), nodeSide(boundSocket()), node(loopback(nodePort))
{
    sockaddr_in local{};
    socklen_t length = sizeof local;
    getsockname(clientSide, reinterpret_cast<sockaddr *>(&local), &length);
    clientPort = ntohs(local.sin_port);
    threads.emplace_back([this] { receiveLoop(clientSide, true); });
    threads.emplace_back([this] { receiveLoop(nodeSide, false); });
    threads.emplace_back([this] { sendLoop(); });
}

DelayRelay::~DelayRelay()
{
    {
        const std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    shutdown(clientSide, SHUT_RDWR);
    shutdown(nodeSide, SHUT_RDWR);
    for (auto &thread : threads)
        thread.join();
    close(clientSide);
    close(nodeSide);
}

std::vector<std::chrono::microseconds> DelayRelay::roundTrips()
{
    const std::lock_guard lock(mutex);
    return trips;
}

void DelayRelay::receiveLoop(int socket, bool fromClient)
{
    std::vector<std::uint8_t> buffer(65536);
    for (;;) {
        sockaddr_in source{};
        socklen_t length = sizeof source;
        const ssize_t got = recvfrom(socket, buffer.data(), buffer.size(), 0,
                                     reinterpret_cast<sockaddr *>(&source), &length);
        const auto now = Clock::now();
        const std::lock_guard lock(mutex);
        if (got <= 0 || stopping)
            return;
        if (fromClient) {
            client = source;
            haveClient = true;
            if (buffer[0] == 1)
                initiationArrived = now;
        } else if (!haveClient) {
            continue;
        }
        queue.push(Pending{now + delay, fromClient ? nodeSide : clientSide,
                           fromClient ? node : client,
                           std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + got)});
        wake.notify_all();
    }
}

void DelayRelay::sendLoop()
{
    std::unique_lock lock(mutex);
    while (!stopping) {
        if (queue.empty()) {
            wake.wait(lock);
            continue;
        }
        if (Clock::now() < queue.top().due) {
            wake.wait_until(lock, queue.top().due);
            continue;
        }
        const Pending next = queue.top();
        queue.pop();
        sendto(next.socket, next.data.data(), next.data.size(), 0,
               reinterpret_cast<const sockaddr *>(&next.destination), sizeof next.destination);
        if (next.socket == clientSide && next.data[0] == 2) {
            trips.push_back(std::chrono::duration_cast<std::chrono::microseconds>(
                Clock::now() - initiationArrived));
        }
    }
}
