#pragma once

#include "DelayLine.h"

#include <asio/io_context.hpp>
#include <asio/ip/udp.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <random>

// How a route to a node behaves: the time each datagram spends on the way in either
// direction, the share of the node's answers that never arrive, and whether the route is cut.
struct RouteBehaviour
{
    std::chrono::microseconds oneWayDelay{0};
    double answerLossPercent = 0;
    bool silent = false;
};

// The public UDP port of one route on 127.0.0.1. Datagrams from a client go to the node
// through a socket kept for that client (so the node's answers find their way back), and
// the node's answers go back to the client; each direction waits in a delay line, and
// answers are dropped at the configured rate. Everything runs on the io_context's thread.
//
// Each client costs a socket, so the relay keeps at most maxClients of them: a client idle for
// two minutes loses its socket, and a new client beyond the limit takes the socket of the one
// heard from longest ago (whose answers then no longer arrive).
class RouteRelay
{
public:
    static constexpr std::size_t defaultMaxClients = 64;

    RouteRelay(asio::io_context &io, std::uint16_t publicPort, const asio::ip::udp::endpoint &node,
               const RouteBehaviour &behaviour, std::size_t maxClients = defaultMaxClients);
    ~RouteRelay();
    RouteRelay(const RouteRelay &) = delete;
    RouteRelay &operator=(const RouteRelay &) = delete;

    // 0 when the port could not be bound.
    std::uint16_t port() const { return boundPort; }
    // Safe from any thread: a cut route drops everything in both directions.
    void setSilent(bool silent) { this->silent = silent; }
    bool isSilent() const { return silent; }
    // The sockets kept towards the node; read on the io_context's thread.
    std::size_t clientCount() const { return clients.size(); }

private:
    struct Client;
    using Buffer = std::array<std::uint8_t, 2048>;

    void receiveFromClients();
    void receiveFromNode(const std::shared_ptr<Client> &client);
    std::shared_ptr<Client> clientFor(const asio::ip::udp::endpoint &source);
    void forgetIdleClients();
    void forgetOldestClient();
    bool answerLost();

    asio::io_context &io;
    std::shared_ptr<asio::ip::udp::socket> publicSocket;
    asio::ip::udp::endpoint node;
    std::uint16_t boundPort = 0;
    double answerLossPercent;
    std::size_t maxClients;
    std::atomic<bool> silent;
    DelayLine towardsNode;
    DelayLine towardsClient;
    std::map<asio::ip::udp::endpoint, std::shared_ptr<Client>> clients;
    std::shared_ptr<Buffer> buffer = std::make_shared<Buffer>();
    std::shared_ptr<asio::ip::udp::endpoint> source = std::make_shared<asio::ip::udp::endpoint>();
    std::mt19937 random{std::random_device{}()};
};
