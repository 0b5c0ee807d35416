#pragma once

#include "wireguard/Crypto.h"

#include <asio/io_context.hpp>
#include <asio/ip/udp.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>

namespace wireguard {

// Ordinary UDP sockets for one device: IPv4 and IPv6 on one local port where the system has
// both, read asynchronously on whichever thread calls run().
class UdpBind
{
public:
    using Endpoint = asio::ip::udp::endpoint;
    using Receiver = std::function<void(ByteView packet, const Endpoint &source)>;

    // Without an address, binds the wildcard of both families; with one, only that address.
    explicit UdpBind(std::optional<asio::ip::address> localAddress = std::nullopt);
    ~UdpBind();
    UdpBind(const UdpBind &) = delete;
    UdpBind &operator=(const UdpBind &) = delete;

    // Binds to the port (0: any free one) and queues the first receives.
    std::error_code open(std::uint16_t port, Receiver receiver);
    std::uint16_t port() const { return boundPort; }

    // Delivers packets to the receiver until stop(); the device's worker thread runs this.
    void run();
    // Makes run() return soon; safe from any thread.
    void stop();
    // Closes the sockets; only once run() has returned (or never started).
    void release();

    // Between open() and release(), from any thread, one send at a time. Sending beside
    // run() on another thread is sound: after open() neither touches what the other changes
    // (the receives only read the socket's state, and a send does not use the reactor).
    std::error_code send(const Endpoint &destination, ByteView packet);

    // "1.2.3.4:51820" or "[::1]:51820": an IP literal and a port, as the configuration writes.
    static std::optional<Endpoint> parseEndpoint(std::string_view text);
    static std::string formatEndpoint(const Endpoint &endpoint);
    // The address and port bytes that a cookie is bound to.
    static Bytes addressBytes(const Endpoint &endpoint);

private:
    struct Socket;
    std::error_code bindBoth(std::uint16_t port);
    // Each receive owns its socket, so one that completed before release() finds it closed.
    void receiveOn(std::shared_ptr<Socket> socket);

    std::optional<asio::ip::address> localAddress;
    asio::io_context io;
    std::shared_ptr<Socket> v4;
    std::shared_ptr<Socket> v6;
    std::uint16_t boundPort = 0;
    Receiver receiver;
};

} // namespace wireguard
