/*
 * Sends and receives UDP datagrams over an IPv4 and an IPv6 socket that share one port number, or
 * over a single socket when a local address is given. Call open first, which binds the sockets and
 * queues a receive on each, then run, which delivers packets to the receiver on the calling
 * thread. The helpers at the end convert endpoints to and from text and bytes.
 */
#include "wireguard/UdpBind.h"

#include <asio/ip/v6_only.hpp>

#include <array>
#include <charconv>

namespace wireguard {

struct UdpBind::Socket
{
    explicit Socket(asio::io_context &io) : socket(io) {}
    asio::ip::udp::socket socket;
    // Left uninitialised: each receive hands on only the bytes it wrote. Zeroing it cost every
    // new bind 128 KiB of writes and, in a fresh process, the page faults to back them.
    std::array<std::uint8_t, 65536> buffer;
    // The pending receive writes the sender here, so it must live as long as the buffer.
    Endpoint source;
};

namespace {
constexpr int bindAttempts = 16;
}

UdpBind::UdpBind(std::optional<asio::ip::address> localAddress) : localAddress(localAddress) {}

UdpBind::~UdpBind()
{
    release();
}

// Closes whatever was open before, so a bind can be opened again on another port. A fixed port
// gets one attempt, because retrying the same number would not help.
std::error_code UdpBind::open(std::uint16_t port, Receiver onPacket)
{
    release();
    receiver = std::move(onPacket);
    std::error_code error;
    // With any free port asked for, a port free for IPv4 may be taken for IPv6: try again.
    for (int attempt = 0; attempt < (port == 0 ? bindAttempts : 1); ++attempt) {
        error = bindBoth(port);
        if (!error)
            break;
        // Also frees a half-finished pair, such as an IPv4 socket whose IPv6 partner failed.
        release();
    }
    if (error)
        return error;
    // A stopped io_context stays stopped, and run would return at once without this.
    io.restart();
    for (const auto &socket : {v4, v6})
        if (socket)
            receiveOn(socket);
    return {};
}

// Binds the sockets and leaves the outcome in boundPort, which is 0 on failure. The local port
// variable is shared with bindOne: asked for 0, IPv4 might get 40000, and IPv6 is then asked for
// 40000 too.
std::error_code UdpBind::bindBoth(std::uint16_t port)
{
    std::error_code error;
    auto bindOne = [&](const asio::ip::address &address) -> std::shared_ptr<Socket> {
        auto socket = std::make_shared<Socket>(io);
        const Endpoint local(address, port);
        socket->socket.open(local.protocol(), error);
        if (error)
            return nullptr;
        // Without this option, the IPv6 socket could claim the IPv4 side of the port as well and
        // collide with the IPv4 socket.
        if (address.is_v6())
            socket->socket.set_option(asio::ip::v6_only(true), error);
        if (!error)
            socket->socket.bind(local, error);
        if (error)
            return nullptr;
        // Replaces a requested 0 with the number the system picked.
        port = socket->socket.local_endpoint(error).port();
        return error ? nullptr : std::move(socket);
    };

    if (localAddress) {
        auto socket = bindOne(*localAddress);
        (localAddress->is_v4() ? v4 : v6) = std::move(socket);
    } else {
        v4 = bindOne(asio::ip::address_v4::any());
        // Saved because the IPv6 attempt overwrites error.
        const std::error_code v4Error = error;
        v6 = bindOne(asio::ip::address_v6::any());
        // A port in use stays an error, so that open can retry with another one.
        if (v4 && !v6 && error != asio::error::address_in_use) {
            error = {}; // a system without IPv6 still serves IPv4
        } else if (!v4 && v6) {
            // IPv6 alone is enough only where the system has no IPv4; any other IPv4 failure is
            // reported although IPv6 was bound.
            error =
                v4Error == asio::error::address_family_not_supported ? std::error_code{} : v4Error;
        }
    }
    if (!error && !v4 && !v6)
        error = asio::error::address_family_not_supported;
    boundPort = error ? 0 : port;
    return error;
}

// Keeps one receive pending per socket, with the handler queuing the next. The handler owns a
// reference to the Socket, so the buffer outlives a release while the operation is still
// unfinished.
void UdpBind::receiveOn(std::shared_ptr<Socket> socket)
{
    // Taken before the pointer is moved into the handler, since the order in which the call's
    // arguments are evaluated is not fixed.
    Socket &owned = *socket;
    owned.socket.async_receive_from(
        asio::buffer(owned.buffer), owned.source,
        [this, socket = std::move(socket)](const std::error_code &error, std::size_t length) {
            // Ends the loop once the socket is closed, which also lets go of the handler's
            // reference.
            if (error == asio::error::operation_aborted || !socket->socket.is_open())
                return;
            // Other errors (an ICMP "port unreachable" reported on Windows) do not end the loop.
            if (!error && receiver)
                receiver(ByteView(socket->buffer.data(), length), socket->source);
            // Queued only after the receiver returns, because the view it was given points into
            // the buffer that the next datagram overwrites.
            receiveOn(socket);
        });
}

// Blocks until stop is called or no receive is left pending.
void UdpBind::run()
{
    io.run();
}

// Makes run return but leaves the sockets open; release is what closes them.
void UdpBind::stop()
{
    io.stop();
}

// Closing cancels the pending receive, whose handler then sees operation_aborted. Calling this
// with nothing open is harmless.
void UdpBind::release()
{
    for (auto *socket : {&v4, &v6}) {
        if (*socket) {
            std::error_code ignored;
            (*socket)->socket.close(ignored);
            socket->reset();
        }
    }
    boundPort = 0;
}

std::error_code UdpBind::send(const Endpoint &destination, ByteView packet)
{
    // The destination's address family picks the socket, so sending fails when that family was not
    // bound.
    Socket *socket = destination.address().is_v4() ? v4.get() : v6.get();
    if (!socket)
        return asio::error::address_family_not_supported;
    std::error_code error;
    socket->socket.send_to(asio::buffer(packet.data(), packet.size()), destination, 0, error);
    return error;
}

std::optional<UdpBind::Endpoint> UdpBind::parseEndpoint(std::string_view text)
{
    std::string_view host;
    std::string_view port;
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find("]:");
        if (close == std::string_view::npos)
            return std::nullopt;
        // In "[::1]:80" the closing bracket is at index 4, so the host is the three characters
        // "::1" and the port starts at index 6.
        host = text.substr(1, close - 1);
        port = text.substr(close + 2);
    } else {
        const auto colon = text.rfind(':');
        if (colon == std::string_view::npos)
            return std::nullopt;
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
        // An IPv6 address without brackets is refused: "::1:80" could be an address with a port or
        // an address alone.
        if (host.find(':') != std::string_view::npos)
            return std::nullopt;
    }
    // Parsed into a wider type, so 65536 reaches the range check instead of wrapping to 0.
    unsigned value = 0;
    const auto [end, result] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (port.empty() || result != std::errc() || end != port.data() + port.size() || value > 65535)
        return std::nullopt;
    std::error_code error;
    const auto address = asio::ip::make_address(std::string(host), error);
    if (error)
        return std::nullopt;
    return Endpoint(address, static_cast<std::uint16_t>(value));
}

std::string UdpBind::formatEndpoint(const Endpoint &endpoint)
{
    const std::string address = endpoint.address().to_string();
    const std::string port = std::to_string(endpoint.port());
    return endpoint.address().is_v6() ? "[" + address + "]:" + port : address + ":" + port;
}

// Gives 6 bytes for IPv4 and 18 for IPv6: the address in network order, then the port with its low
// byte first. Port 258 (0x0102) ends in 02 01.
Bytes UdpBind::addressBytes(const Endpoint &endpoint)
{
    Bytes out;
    if (endpoint.address().is_v4()) {
        const auto bytes = endpoint.address().to_v4().to_bytes();
        out.assign(bytes.begin(), bytes.end());
    } else {
        const auto bytes = endpoint.address().to_v6().to_bytes();
        out.assign(bytes.begin(), bytes.end());
    }
    out.push_back(static_cast<std::uint8_t>(endpoint.port()));
    out.push_back(static_cast<std::uint8_t>(endpoint.port() >> 8));
    return out;
}

} // namespace wireguard
