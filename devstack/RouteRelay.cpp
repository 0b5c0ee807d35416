/*
 * Carries UDP datagrams between clients on a public loopback port and one node, adding delay, loss
 * or silence. Each client address gets its own socket towards the node, so the socket an answer
 * arrives on tells which client it is for. Both directions copy the datagram into a delay line and
 * then wait for the next one. The handlers share the client table without a lock, so they must all
 * run on a single io_context thread.
 */
#include "RouteRelay.h"

#include <asio/buffer.hpp>
#include <asio/ip/address_v4.hpp>

#include <algorithm>
#include <vector>

namespace {
// A client that has sent nothing for this long loses its socket towards the node.
constexpr auto clientIdleLimit = std::chrono::seconds(120);
} // namespace

// The table, the pending receive and datagrams waiting in the delay line share ownership, so a
// forgotten client's socket object and buffer stay valid until the last of them is done. lastHeard
// follows datagrams from the client only, not the node's answers.
struct RouteRelay::Client
{
    explicit Client(asio::io_context &io) : socket(std::make_shared<asio::ip::udp::socket>(io)) {}
    std::shared_ptr<asio::ip::udp::socket> socket;
    asio::ip::udp::endpoint address;
    std::chrono::steady_clock::time_point lastHeard;
    Buffer buffer{};
};

RouteRelay::RouteRelay(asio::io_context &io, std::uint16_t publicPort,
                       const asio::ip::udp::endpoint &node, const RouteBehaviour &behaviour,
                       std::size_t maxClients)
    : io(io), publicSocket(std::make_shared<asio::ip::udp::socket>(io)), node(node),
      answerLossPercent(behaviour.answerLossPercent), maxClients(maxClients),
      silent(behaviour.silent), towardsNode(io, behaviour.oneWayDelay),
      towardsClient(io, behaviour.oneWayDelay)
{
    std::error_code error;
    publicSocket->open(asio::ip::udp::v4(), error);
    if (!error)
        publicSocket->bind({asio::ip::address_v4::loopback(), publicPort}, error);
    // No receive is started after a failed open or bind, and boundPort is not set; DevNode
    // recognises this by port 0.
    if (error)
        return;
    boundPort = publicSocket->local_endpoint(error).port();
    receiveFromClients();
}

RouteRelay::~RouteRelay()
{
    std::error_code ignored;
    // Closing makes the pending receives finish. Their handlers test the socket they captured
    // before touching any member of the relay, so they return without using it.
    publicSocket->close(ignored);
    for (auto &[address, client] : clients)
        client->socket->close(ignored);
}

void RouteRelay::receiveFromClients()
{
    publicSocket->async_receive_from(
        asio::buffer(*buffer), *source,
        [this, socket = publicSocket](const std::error_code &error, std::size_t size) {
            if (error == asio::error::operation_aborted || !socket->is_open())
                return;
            // An error or silence skips this datagram but not the next receive. Silence acts on
            // arrival: datagrams already in a delay line are still sent.
            if (!error && !silent) {
                const auto client = clientFor(*source);
                if (client) {
                    // Copied because the next receive reuses the buffer while this datagram is
                    // still waiting.
                    auto datagram = std::make_shared<std::vector<std::uint8_t>>(
                        buffer->begin(), buffer->begin() + std::ptrdiff_t(size));
                    towardsNode.push([client, datagram, node = node] {
                        std::error_code ignored;
                        client->socket->send_to(asio::buffer(*datagram), node, 0, ignored);
                    });
                }
            }
            receiveFromClients();
        });
}

std::shared_ptr<RouteRelay::Client> RouteRelay::clientFor(const asio::ip::udp::endpoint &address)
{
    const auto now = std::chrono::steady_clock::now();
    if (const auto known = clients.find(address); known != clients.end()) {
        known->second->lastHeard = now;
        return known->second;
    }
    // Idle clients are looked for only when a new address appears, so one can stay beyond the 120
    // seconds. If the table is still full, the client heard from least recently makes room.
    forgetIdleClients();
    if (clients.size() >= maxClients)
        forgetOldestClient();
    auto client = std::make_shared<Client>(io);
    std::error_code error;
    client->socket->open(asio::ip::udp::v4(), error);
    if (!error)
        client->socket->bind({asio::ip::address_v4::loopback(), 0}, error);
    if (error)
        return nullptr;
    client->address = address;
    client->lastHeard = now;
    clients.emplace(address, client);
    receiveFromNode(client);
    return client;
}

void RouteRelay::receiveFromNode(const std::shared_ptr<Client> &client)
{
    // Kept on the heap and captured by the handler, since the sender's address is written only
    // when the receive completes.
    auto from = std::make_shared<asio::ip::udp::endpoint>();
    client->socket->async_receive_from(
        asio::buffer(client->buffer), *from,
        [this, client, from](const std::error_code &error, std::size_t size) {
            if (error == asio::error::operation_aborted || !client->socket->is_open())
                return;
            // Datagrams from any sender but the node are dropped. The loss draw comes last, so it
            // is made only for answers that would otherwise be forwarded.
            if (!error && *from == node && !silent && !answerLost()) {
                auto datagram = std::make_shared<std::vector<std::uint8_t>>(
                    client->buffer.begin(), client->buffer.begin() + std::ptrdiff_t(size));
                // Sent from the public socket, so the client sees the answer come from the port it
                // wrote to.
                towardsClient.push([socket = publicSocket, datagram, to = client->address] {
                    std::error_code ignored;
                    socket->send_to(asio::buffer(*datagram), to, 0, ignored);
                });
            }
            receiveFromNode(client);
        });
}

void RouteRelay::forgetIdleClients()
{
    const auto now = std::chrono::steady_clock::now();
    for (auto entry = clients.begin(); entry != clients.end();) {
        if (now - entry->second->lastHeard > clientIdleLimit) {
            std::error_code ignored;
            entry->second->socket->close(ignored);
            entry = clients.erase(entry);
        } else {
            ++entry;
        }
    }
}

void RouteRelay::forgetOldestClient()
{
    const auto oldest =
        std::min_element(clients.begin(), clients.end(), [](const auto &a, const auto &b) {
            return a.second->lastHeard < b.second->lastHeard;
        });
    // The table is empty here when maxClients is 0; the new client is then added all the same.
    if (oldest == clients.end())
        return;
    std::error_code ignored;
    oldest->second->socket->close(ignored);
    clients.erase(oldest);
}

bool RouteRelay::answerLost()
{
    if (answerLossPercent <= 0)
        return false;
    // The draw lies in [0, 100): at 25 about a quarter of the answers are lost, at 100 all of
    // them.
    return std::uniform_real_distribution<double>(0, 100)(random) < answerLossPercent;
}
