/*
 * Two receiving threads, one per loopback socket, work out when each datagram arrived and queue it
 * by due time, and a third thread sends it out through the opposite socket once it is due. Replies
 * go to the address the client last sent from. The queue, that address, the stop flag and the
 * measured trips are shared under one mutex. The destructor sets the flag, unblocks the threads
 * and joins them before it closes the sockets they use.
 */
#include "DelayRelay.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace {

sockaddr_in loopback(std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A loopback socket whose datagrams carry the kernel's receive time.
int boundSocket()
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
    // Port 0 lets the system choose a free port, which the constructor reads back with
    // getsockname.
    const sockaddr_in any = loopback(0);
    bind(fd, reinterpret_cast<const sockaddr *>(&any), sizeof any);
    return fd;
}

std::chrono::system_clock::time_point kernelTime(msghdr &message)
{
    for (cmsghdr *header = CMSG_FIRSTHDR(&message); header;
         header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_TIMESTAMPNS) {
            timespec stamp{};
            // Copied out because the control data need not be aligned for a timespec.
            std::memcpy(&stamp, CMSG_DATA(header), sizeof stamp);
            return std::chrono::system_clock::time_point(
                std::chrono::duration_cast<std::chrono::system_clock::duration>(
                    std::chrono::seconds(stamp.tv_sec) + std::chrono::nanoseconds(stamp.tv_nsec)));
        }
    }
    return std::chrono::system_clock::now();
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
        // Set under the mutex, so sendLoop cannot check the flag, miss the notification and then
        // sleep for good.
        const std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    // The receiving threads block in recvmsg, not on the condition variable; the shutdown makes
    // that call return.
    shutdown(clientSide, SHUT_RDWR);
    shutdown(nodeSide, SHUT_RDWR);
    for (auto &thread : threads)
        thread.join();
    close(clientSide);
    close(nodeSide);
}

std::vector<std::chrono::nanoseconds> DelayRelay::roundTrips()
{
    const std::lock_guard lock(mutex);
    return trips;
}

void DelayRelay::receiveLoop(int socket, bool fromClient)
{
    std::vector<std::uint8_t> buffer(65536);
    alignas(cmsghdr) char control[256];
    for (;;) {
        sockaddr_in source{};
        iovec data{buffer.data(), buffer.size()};
        // Built anew for each datagram, because recvmsg overwrites the name and control lengths.
        msghdr message{};
        message.msg_name = &source;
        message.msg_namelen = sizeof source;
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t got = recvmsg(socket, &message, 0);
        const auto arrived = kernelTime(message);
        // The same instant on the steady clock that schedules the sending.
        const auto arrivedSteady = Clock::now() - std::chrono::duration_cast<Clock::duration>(
                                                      std::chrono::system_clock::now() - arrived);
        const std::lock_guard lock(mutex);
        if (got <= 0 || stopping)
            return;
        if (fromClient) {
            client = source;
            haveClient = true;
            if (buffer[0] == 1)
                initiationArrived = arrived;
        } else if (!haveClient) {
            continue;
        }
        // With a delay of 5 ms, a datagram that arrived 0.2 ms ago is due in 4.8 ms.
        queue.push(Pending{arrivedSteady + delay, fromClient ? nodeSide : clientSide,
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
        // The queue is looked at again after every wake-up, since a new datagram may be due before
        // the one waited for.
        if (Clock::now() < queue.top().due) {
            wake.wait_until(lock, queue.top().due);
            continue;
        }
        // Copied, because pop destroys the element that top refers to.
        const Pending next = queue.top();
        queue.pop();
        // The mutex stays held until the trip is recorded, so a caller of roundTrips that acts
        // after the client has the response finds its trip included.
        sendto(next.socket, next.data.data(), next.data.size(), 0,
               reinterpret_cast<const sockaddr *>(&next.destination), sizeof next.destination);
        if (next.socket == clientSide && next.data[0] == 2)
            trips.push_back(std::chrono::system_clock::now() - initiationArrived);
    }
}
