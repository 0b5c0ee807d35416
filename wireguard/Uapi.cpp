/*
 * Applies and reports a device's configuration as key=value lines. Set splits the text and passes
 * each line to a SetOperation, which changes the device until the first public_key and a peer from
 * then on. Both set and get hold the device mutex while they touch its state; only the move to a
 * new port happens after it is released. Lines take effect as they are read, so an error leaves
 * the earlier ones applied.
 */
#include "wireguard/Uapi.h"

#include "wireguard/Hex.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <limits>

namespace wireguard {

namespace {

// Accepts only a complete decimal number that fits T. For a 16-bit T, "80" passes, while "",
// "+80", "80a" and "65536" are refused.
template <typename T> std::optional<T> parseUnsigned(std::string_view text)
{
    T value = 0;
    const auto [end, result] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || result != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

UapiError invalid(std::string_view key, std::string_view what)
{
    return UapiError{EINVAL, std::string(key) + ": " + std::string(what)};
}

} // namespace

// Walks the lines of one "set" text, keeping which peer the lines after "public_key" apply
// to. A peer that is being removed or skipped is still checked but no longer changed.
class Uapi::SetOperation
{
public:
    explicit SetOperation(Device &device) : device(device) {}

    // A public_key line always opens a new peer section, even inside another one. There is no way
    // back to the device section, so a listen_port after a public_key is refused as an unknown
    // peer key.
    std::optional<UapiError> apply(std::string_view key, std::string_view value)
    {
        if (key == "public_key")
            return startPeer(value);
        return inPeerSection ? applyToPeer(key, value) : applyToDevice(key, value);
    }

    // Tells set, once it has let go of the mutex, that the sockets must move to another port.
    bool portChanged = false;

private:
    std::optional<UapiError> applyToDevice(std::string_view key, std::string_view value)
    {
        if (key == "private_key") {
            const auto privateKey = Hex::decodeKey(value);
            if (!privateKey)
                return invalid(key, "not a 64-digit hexadecimal key");
            device.setPrivateKey(*privateKey);
        } else if (key == "listen_port") {
            const auto port = parseUnsigned<std::uint16_t>(value);
            if (!port)
                return invalid(key, "not a port number");
            // The comparison has to come before the assignment. A change noted earlier is kept, so
            // going to another port and back within one text still triggers a rebind.
            portChanged = portChanged || *port != device.configuredPort;
            device.configuredPort = *port;
        } else if (key == "fwmark") {
            // An empty value clears the mark, just as 0 does.
            const auto mark = value.empty() ? std::optional<std::uint32_t>(0)
                                            : parseUnsigned<std::uint32_t>(value);
            if (!mark)
                return invalid(key, "not a number");
            device.fwmark = *mark;
        } else if (key == "replace_peers") {
            if (value != "true")
                return invalid(key, "only \"true\" is allowed");
            // Sessions are forgotten while the peers are still listed; clearing the list alone
            // would not do that.
            for (const auto &peer : device.peers)
                device.forgetSession(*peer);
            device.peers.clear();
        } else {
            return invalid(key, "unknown device key");
        }
        return std::nullopt;
    }

    // Selects the peer that the following lines change, adding it if it is unknown. An empty peer
    // pointer means that those lines are still validated but have no effect.
    std::optional<UapiError> startPeer(std::string_view value)
    {
        const auto publicKey = Hex::decodeKey(value);
        if (!publicKey)
            return invalid("public_key", "not a 64-digit hexadecimal key");
        inPeerSection = true;
        // Reset for each section, or update_only could remove an existing peer because an earlier
        // section had created one.
        createdHere = false;
        const auto found =
            std::find_if(device.peers.begin(), device.peers.end(),
                         [&](const auto &p) { return p->publicKey() == *publicKey; });
        if (found != device.peers.end()) {
            peer = *found;
        } else if (device.identity && device.identity->publicKey == *publicKey) {
            peer.reset(); // a device's own key is never one of its peers
        } else {
            peer = std::make_shared<Peer>(*publicKey);
            device.peers.push_back(peer);
            // Remembered for update_only, which must undo exactly this addition.
            createdHere = true;
        }
        return std::nullopt;
    }

    std::optional<UapiError> applyToPeer(std::string_view key, std::string_view value)
    {
        if (key == "update_only" || key == "remove" || key == "replace_allowed_ips") {
            if (value != "true")
                return invalid(key, "only \"true\" is allowed");
            if (!peer)
                return std::nullopt;
            if (key == "replace_allowed_ips") {
                peer->allowedIps.clear();
            } else if (key == "remove" || createdHere) {
                device.removePeer(peer->publicKey());
                // Dropping the pointer makes the rest of the section ineffective, so later lines
                // cannot alter the removed peer.
                peer.reset();
            }
        } else if (key == "preshared_key") {
            const auto psk = Hex::decodeKey(value);
            if (!psk)
                return invalid(key, "not a 64-digit hexadecimal key");
            if (peer)
                peer->presharedKey = *psk;
        } else if (key == "endpoint") {
            const auto endpoint = UdpBind::parseEndpoint(value);
            if (!endpoint)
                return invalid(key, "not an IP address and port");
            if (peer)
                peer->endpoint = *endpoint;
        } else if (key == "persistent_keepalive_interval") {
            const auto interval = parseUnsigned<std::uint16_t>(value);
            if (!interval)
                return invalid(key, "not a number of seconds");
            if (peer)
                peer->persistentKeepalive = *interval;
        } else if (key == "allowed_ip") {
            const auto prefix = AllowedIp::parse(value);
            if (!prefix)
                return invalid(key, "not an address prefix");
            if (peer && std::find(peer->allowedIps.begin(), peer->allowedIps.end(), *prefix) ==
                            peer->allowedIps.end())
                peer->allowedIps.push_back(*prefix);
        } else if (key == "protocol_version") {
            if (value != "1")
                return invalid(key, "only version 1 exists");
        } else {
            return invalid(key, "unknown peer key");
        }
        return std::nullopt;
    }

    Device &device;
    bool inPeerSection = false;
    bool createdHere = false;
    std::shared_ptr<Peer> peer;
};

// Returns the first error, or nothing on success. The inner block exists to release the mutex
// before rebind is called.
std::optional<UapiError> Uapi::set(Device &device, std::string_view text)
{
    SetOperation operation(device);
    {
        const Device::Lock lock(device.mutex);
        while (!text.empty()) {
            const auto end = text.find('\n');
            const std::string_view line = text.substr(0, end);
            // The last line may lack its newline: find then returns npos, and the remaining text
            // becomes empty, which ends the loop.
            text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
            // A blank line ends the configuration, and whatever follows it is not read.
            if (line.empty())
                break;
            const auto equals = line.find('=');
            if (equals == std::string_view::npos)
                return UapiError{EINVAL, "line without \"=\""};
            // The split is at the first equals sign, so a value may contain more of them. A line
            // ending in one yields an empty value.
            if (auto error = operation.apply(line.substr(0, equals), line.substr(equals + 1)))
                return error;
        }
    }
    if (operation.portChanged) {
        if (const std::error_code error = device.rebind())
            return UapiError{EADDRINUSE, "listen_port: " + error.message()};
    }
    return std::nullopt;
}

// Writes the device's own lines first, then one section per peer opened by its public_key. The
// result cannot be passed back to set unchanged once there are peers, because set refuses the
// handshake times and byte counts as unknown keys.
std::string Uapi::get(Device &device)
{
    const Device::Lock lock(device.mutex);
    std::string out;
    auto line = [&out](std::string_view key, const std::string &value) {
        out.append(key).append("=").append(value).append("\n");
    };
    if (device.identity)
        line("private_key", Hex::encode(device.identity->privateKey));
    // While running, the port really bound is reported, as the configured one may be 0 for any
    // free port.
    const std::uint16_t port = device.running ? device.bind->port() : device.configuredPort;
    if (port != 0)
        line("listen_port", std::to_string(port));
    if (device.fwmark != 0)
        line("fwmark", std::to_string(device.fwmark));
    for (const auto &peer : device.peers) {
        line("public_key", Hex::encode(peer->publicKey()));
        line("preshared_key", Hex::encode(peer->presharedKey));
        line("protocol_version", "1");
        if (peer->endpoint)
            line("endpoint", UdpBind::formatEndpoint(*peer->endpoint));
        // Whole seconds and the remainder go on separate lines: 1500000000 ns gives 1 and
        // 500000000.
        line("last_handshake_time_sec", std::to_string(peer->lastHandshakeNanos / 1000000000));
        line("last_handshake_time_nsec", std::to_string(peer->lastHandshakeNanos % 1000000000));
        line("tx_bytes", std::to_string(peer->txBytes));
        line("rx_bytes", std::to_string(peer->rxBytes));
        line("persistent_keepalive_interval", std::to_string(peer->persistentKeepalive));
        for (const AllowedIp &prefix : peer->allowedIps)
            line("allowed_ip", prefix.toString());
    }
    return out;
}

} // namespace wireguard
