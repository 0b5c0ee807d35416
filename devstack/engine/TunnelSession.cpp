/*
 * Runs handshakes with one peer over an in-memory tunnel and a UDP socket. open() has to succeed
 * before exchange(), because it brings the device up and stores the peer that every initiation is
 * sent to.
 */
#include "TunnelSession.h"

TunnelSession::TunnelSession()
    : device(std::make_unique<wireguard::Device>(std::make_unique<wireguard::MemoryTun>(),
                                                 std::make_unique<wireguard::UdpBind>()))
{}

TunnelSession::~TunnelSession()
{
    close();
}

std::string TunnelSession::open(const std::string &configuration, const wireguard::Key &nodePublic)
{
    if (const auto refused = device->ipcSet(configuration))
        return "configuration refused: " + refused->message;
    if (const std::error_code error = device->up())
        return "device did not start: " + error.message();
    peer = device->lookupPeer(nodePublic);
    return peer ? std::string() : std::string("the node is not a peer");
}

std::optional<std::chrono::microseconds>
TunnelSession::exchange(Clock::duration limit, const std::function<bool()> &stopRequested)
{
    // Read before the initiation goes out, so that even an immediate answer raises the count
    // beyond it.
    const std::uint64_t before = device->completedHandshakes();
    const auto start = Clock::now();
    if (device->sendHandshakeInitiation(peer))
        return std::nullopt;
    // Short slices, so a stop request is seen at once; the wait itself ends with the answer.
    constexpr auto slice = std::chrono::milliseconds(50);
    // Limit and stop request are checked only between slices, so a call can outlast `limit` by up
    // to about 50 ms.
    while (Clock::now() - start < limit && !stopRequested())
        if (device->waitForHandshakesBeyond(before, slice))
            return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
    return std::nullopt;
}

void TunnelSession::close()
{
    if (device)
        device->close();
}
