#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <netinet/in.h>
#include <queue>
#include <thread>
#include <vector>

// A UDP relay on loopback that holds every datagram for a fixed time in each direction, in
// place of a network emulator: the client talks to the relay's port, the relay to the node.
// Each datagram's delay counts from the moment the kernel received it, so the relay's own
// wake-ups do not add to it.
class DelayRelay
{
public:
    using Clock = std::chrono::steady_clock;

    DelayRelay(std::uint16_t nodePort, std::chrono::microseconds delay);
    ~DelayRelay();

    std::uint16_t port() const { return clientPort; }
    // Handshake round trips as the client's socket sees them: from the kernel's receipt of an
    // initiation on the relay's client side (on loopback, the moment the client sent it) to
    // the response handed to the client's socket.
    std::vector<std::chrono::nanoseconds> roundTrips();

private:
    struct Pending
    {
        Clock::time_point due;
        int socket;
        sockaddr_in destination;
        std::vector<std::uint8_t> data;
        bool operator>(const Pending &other) const { return due > other.due; }
    };

    void receiveLoop(int socket, bool fromClient);
    void sendLoop();

    std::chrono::microseconds delay;
    int clientSide = -1;
    int nodeSide = -1;
    std::uint16_t clientPort = 0;
    sockaddr_in node{};
    sockaddr_in client{};
    bool haveClient = false;
    bool stopping = false;
    std::mutex mutex;
    std::condition_variable wake;
    std::priority_queue<Pending, std::vector<Pending>, std::greater<>> queue;
    std::chrono::system_clock::time_point initiationArrived;
    std::vector<std::chrono::nanoseconds> trips;
    std::vector<std::thread> threads;
};
