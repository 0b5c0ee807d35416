#pragma once

#include "wireguard/CookieChecker.h"
#include "wireguard/Logger.h"
#include "wireguard/MemoryTun.h"
#include "wireguard/Peer.h"
#include "wireguard/UdpBind.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace wireguard {

// An error of the configuration protocol: an errno value and what was refused.
struct UapiError
{
    int code = 0;
    std::string message;
};

// A WireGuard device over an in-memory packet device and a UDP bind. It answers initiations
// from configured peers, completes the handshakes it starts, and keeps the session state
// that the configuration protocol reports. Its own worker thread runs from up() to close().
class Device
{
public:
    Device(std::unique_ptr<MemoryTun> tun, std::unique_ptr<UdpBind> bind, Logger logger = {});
    ~Device();
    Device(const Device &) = delete;
    Device &operator=(const Device &) = delete;

    // The "set" and "get" operations of the cross-platform configuration protocol: key=value
    // lines, each ending in "\n" (the protocol's "set=1"/"get=1" and "errno" framing belong to
    // its socket transport and are not part of these texts).
    std::optional<UapiError> ipcSet(std::string_view config);
    std::string ipcGet();

    // Opens the UDP bind (on the configured port, else any free one) and starts the worker.
    std::error_code up();
    bool isUp() const;
    // Stops the worker and releases the sockets; the device cannot be brought up again.
    void close();

    std::shared_ptr<Peer> lookupPeer(const Key &publicKey);
    // Sends one handshake initiation to the peer's endpoint now, on the caller's thread (no
    // retries follow); an error when the device is not up.
    std::error_code sendHandshakeInitiation(const std::shared_ptr<Peer> &peer);

    std::uint16_t listenPort() const;
    MemoryTun &tun() { return *packetDevice; }

    // Handshakes completed so far, as initiator (response consumed) or responder (session
    // confirmed by the first data packet).
    std::uint64_t completedHandshakes() const;
    // Sessions this device answered that the initiator then confirmed.
    std::uint64_t confirmedSessions() const;
    // Waits until more than `count` handshakes have completed; false on time-out.
    bool waitForHandshakesBeyond(std::uint64_t count, std::chrono::milliseconds timeout);

    // Waits until at least `count` sessions are confirmed; false on time-out.
    bool waitForConfirmedSessions(std::uint64_t count, std::chrono::milliseconds timeout);

    // A silent device drops every packet it receives.
    void setSilent(bool silent);
    // Under load, initiations and responses without a valid mac2 get a cookie reply instead.
    void setUnderLoad(bool underLoad);

private:
    friend class Uapi;
    struct IndexEntry
    {
        std::weak_ptr<Peer> peer;
        std::shared_ptr<Keypair> keypair; // empty while the handshake is pending
    };
    using Lock = std::unique_lock<std::mutex>;

    // The receive handlers run on the worker with the lock held.
    void receive(ByteView packet, const UdpBind::Endpoint &source);
    void receiveInitiation(ByteView packet, const UdpBind::Endpoint &source);
    void receiveResponse(ByteView packet, const UdpBind::Endpoint &source);
    void receiveCookieReply(ByteView packet);
    void receiveTransport(ByteView packet, const UdpBind::Endpoint &source);
    bool demandCookie(ByteView packet, std::uint32_t sender, const UdpBind::Endpoint &source);
    std::error_code initiate(const std::shared_ptr<Peer> &peer);
    void send(Peer &peer, const UdpBind::Endpoint &destination, ByteView packet);

    std::uint32_t newIndex(const std::shared_ptr<Peer> &peer);
    void forget(std::shared_ptr<Keypair> &keypair);
    void forgetSession(Peer &peer);
    void removePeer(const Key &publicKey);
    void setPrivateKey(const Key &privateKey);
    std::error_code startWorker();
    void stopWorker();
    // Moves a running device to the newly configured port.
    std::error_code rebind();
    void markHandshakeComplete(Peer &peer);

    std::unique_ptr<MemoryTun> packetDevice;
    std::unique_ptr<UdpBind> bind;
    Logger logger;

    mutable std::mutex mutex;
    std::condition_variable handshakeCompleted;
    std::optional<StaticIdentity> identity;
    std::optional<CookieChecker> cookieChecker;
    std::uint16_t configuredPort = 0;
    std::uint32_t fwmark = 0;
    std::vector<std::shared_ptr<Peer>> peers;
    std::map<std::uint32_t, IndexEntry> indices;
    bool running = false;
    bool closed = false;
    bool silent = false;
    bool underLoad = false;
    std::uint64_t handshakes = 0;
    std::uint64_t confirmed = 0;
    std::thread worker;
};

} // namespace wireguard
