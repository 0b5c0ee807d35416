/*
 * Runs the tunnel's handshakes and sessions. A worker thread loops in the UDP bind and passes each
 * datagram to receive(), which handles it under the mutex, while other threads bring the device
 * up, start handshakes and wait for them. Incoming packets find their peer through indices, whose
 * entries gain a keypair once the handshake has produced one. Sessions move through a peer's next,
 * current and previous slots. The worker must be joined with the mutex released, since receive()
 * takes it.
 */
#include "wireguard/Device.h"

#include "wireguard/Uapi.h"

#include <algorithm>

namespace wireguard {

namespace {
std::int64_t wallClockNanos()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
}
} // namespace

Device::Device(std::unique_ptr<MemoryTun> tun, std::unique_ptr<UdpBind> udp, Logger log)
    : packetDevice(std::move(tun)), bind(std::move(udp)), logger(std::move(log))
{
    Crypto::initialise();
}

Device::~Device()
{
    close();
}

std::optional<UapiError> Device::ipcSet(std::string_view config)
{
    return Uapi::set(*this, config);
}

std::string Device::ipcGet()
{
    return Uapi::get(*this);
}

std::error_code Device::up()
{
    const Lock lock(mutex);
    // Closing is final, whereas calling up() on a running device succeeds and does nothing.
    if (closed)
        return std::make_error_code(std::errc::operation_not_permitted);
    if (running)
        return {};
    if (!packetDevice->isUp())
        return std::make_error_code(std::errc::network_down);
    return startWorker();
}

// Runs with the mutex held. On failure running stays false, so a failed rebind() leaves the device
// down.
std::error_code Device::startWorker()
{
    const std::error_code error =
        bind->open(configuredPort, [this](ByteView packet, const UdpBind::Endpoint &source) {
            receive(packet, source);
        });
    if (error) {
        logger.error("cannot open the UDP bind: " + error.message());
        return error;
    }
    // Set before the thread starts; a packet that arrives at once waits in receive() until the
    // caller releases the mutex.
    running = true;
    worker = std::thread([this] { bind->run(); });
    logger.verbose("device up on port " + std::to_string(bind->port()));
    return {};
}

// Must be called without the mutex: the worker may be waiting for it in receive(), and join()
// would then never return. The bind is released after the join because run() may use it until
// then.
void Device::stopWorker()
{
    bind->stop();
    if (worker.joinable())
        worker.join();
    bind->release();
}

bool Device::isUp() const
{
    const Lock lock(mutex);
    return running;
}

void Device::close()
{
    {
        const Lock lock(mutex);
        closed = true;
        if (!running)
            return;
        // Cleared before the sockets go away, so that initiate() on another thread refuses to send
        // from here on.
        running = false;
    }
    stopWorker();
    const Lock lock(mutex);
    for (const auto &peer : peers)
        forgetSession(*peer);
    // Wakes waitForHandshakesBeyond(), which gives up once running is false.
    handshakeCompleted.notify_all();
}

// The returned pointer keeps the peer alive even if it is removed later, which is why initiate()
// checks again that the peer is still listed.
std::shared_ptr<Peer> Device::lookupPeer(const Key &publicKey)
{
    const Lock lock(mutex);
    const auto found = std::find_if(peers.begin(), peers.end(), [&](const auto &peer) {
        return peer->publicKey() == publicKey;
    });
    return found == peers.end() ? nullptr : *found;
}

std::error_code Device::sendHandshakeInitiation(const std::shared_ptr<Peer> &peer)
{
    if (!peer)
        return std::make_error_code(std::errc::invalid_argument);
    // Sent from the caller's thread: handing it to the worker would add the worker's wake-up,
    // under load a good part of a millisecond, between the caller's clock and the wire.
    return initiate(peer);
}

std::error_code Device::initiate(const std::shared_ptr<Peer> &peer)
{
    const Lock lock(mutex);
    // The sockets are open, and stay open while the lock is held, only while running.
    if (!running)
        return std::make_error_code(std::errc::not_connected);
    if (!identity)
        return std::make_error_code(std::errc::no_such_device_or_address);
    if (!peer->endpoint)
        return std::make_error_code(std::errc::destination_address_required);
    if (std::find(peers.begin(), peers.end(), peer) == peers.end())
        return std::make_error_code(std::errc::no_such_device_or_address);
    // A peer has one outstanding initiation. Dropping the old index means a late response to the
    // previous one finds no entry.
    if (peer->pendingIndex)
        indices.erase(*peer->pendingIndex);
    // The index is chosen before the message is built because it travels inside it, and the
    // response quotes it back.
    const std::uint32_t index = newIndex(peer);
    peer->pendingIndex = index;
    Key ephemeral = Crypto::generatePrivateKey();
    const auto initiation = peer->handshake.createInitiation(*identity, peer->publicKey(),
                                                             ephemeral, index, Tai64n::now());
    Crypto::wipe(ephemeral);
    if (!initiation)
        return std::make_error_code(std::errc::invalid_argument);
    Bytes wire = initiation->serialize();
    // The MACs go on last, since they cover the serialized bytes.
    peer->cookies.addMacs(wire);
    // If sending fails the pending index stays registered, and the next attempt replaces it.
    const std::error_code error = bind->send(*peer->endpoint, wire);
    if (!error) {
        peer->txBytes += wire.size();
        logger.verbose("sent handshake initiation to " + UdpBind::formatEndpoint(*peer->endpoint));
    }
    return error;
}

void Device::send(Peer &peer, const UdpBind::Endpoint &destination, ByteView packet)
{
    // Bytes count only when the bind took the packet; a send error is otherwise dropped, as UDP
    // loss would be.
    if (!bind->send(destination, packet))
        peer.txBytes += packet.size();
}

void Device::receive(ByteView packet, const UdpBind::Endpoint &source)
{
    const Lock lock(mutex);
    // The handlers dereference identity and cookieChecker without testing them, so packets stop
    // here while no private key is set.
    if (silent || !identity)
        return;
    // A packet of no known type falls back to the zero value, which is none of WireGuard's types 1
    // to 4, and is ignored.
    switch (messageTypeOf(packet).value_or(MessageType{})) {
    case MessageType::Initiation:
        receiveInitiation(packet, source);
        break;
    case MessageType::Response:
        receiveResponse(packet, source);
        break;
    case MessageType::CookieReply:
        receiveCookieReply(packet);
        break;
    case MessageType::Transport:
        receiveTransport(packet, source);
        break;
    }
}

// Returns true when the packet has been answered with a cookie reply and the caller must drop it.
// Callers run checkMac1() first, which also ensures the packet is long enough for createReply().
bool Device::demandCookie(ByteView packet, std::uint32_t sender, const UdpBind::Endpoint &source)
{
    const Bytes address = UdpBind::addressBytes(source);
    if (!underLoad || cookieChecker->checkMac2(packet, address))
        return false;
    const Bytes reply = cookieChecker->createReply(packet, sender, address).serialize();
    bind->send(source, reply);
    logger.verbose("under load: sent a cookie reply to " + UdpBind::formatEndpoint(source));
    return true;
}

void Device::receiveInitiation(ByteView packet, const UdpBind::Endpoint &source)
{
    const auto initiation = Initiation::parse(packet);
    // The cheap MAC checks come before consumeInitiation(), which costs two Diffie-Hellman
    // operations.
    if (!initiation || !cookieChecker->checkMac1(packet) ||
        demandCookie(packet, initiation->sender, source))
        return;
    const auto consumed = Handshake::consumeInitiation(*identity, *initiation);
    if (!consumed)
        return;
    // The sender's static key is known only after decryption, so the peer is looked up here; an
    // unlisted key gets no answer.
    const auto found = std::find_if(peers.begin(), peers.end(), [&](const auto &peer) {
        return peer->publicKey() == consumed->peerStatic;
    });
    if (found == peers.end())
        return;
    const std::shared_ptr<Peer> peer = *found;
    if (!peer->handshake.acceptInitiation(*consumed, Handshake::Clock::now())) {
        logger.verbose("refused a replayed or too frequent initiation");
        return;
    }
    peer->rxBytes += packet.size();
    peer->endpoint = source;
    // acceptInitiation() has overwritten any handshake this side had started, so its index can no
    // longer complete.
    if (peer->pendingIndex) {
        indices.erase(*peer->pendingIndex);
        peer->pendingIndex.reset();
    }
    const std::uint32_t index = newIndex(peer);
    Key ephemeral = Crypto::generatePrivateKey();
    Bytes wire = peer->handshake.createResponse(peer->presharedKey, ephemeral, index).serialize();
    Crypto::wipe(ephemeral);
    peer->cookies.addMacs(wire);
    // An earlier session that was never confirmed is replaced. The current one stays in use until
    // the peer sends something under the new keys.
    forget(peer->next);
    peer->next = peer->handshake.deriveKeypair();
    indices[index].keypair = peer->next;
    send(*peer, source, wire);
    logger.verbose("answered an initiation from " + UdpBind::formatEndpoint(source));
}

void Device::receiveResponse(ByteView packet, const UdpBind::Endpoint &source)
{
    const auto response = Response::parse(packet);
    if (!response || !cookieChecker->checkMac1(packet) ||
        demandCookie(packet, response->sender, source))
        return;
    const auto entry = indices.find(response->receiver);
    // An entry that already has a keypair belongs to a finished handshake, so a repeated response
    // is ignored.
    if (entry == indices.end() || entry->second.keypair)
        return;
    const auto peer = entry->second.peer.lock();
    if (!peer || !peer->handshake.consumeResponse(*identity, *response, peer->presharedKey))
        return;
    peer->rxBytes += packet.size();
    peer->endpoint = source;
    peer->pendingIndex.reset();
    std::shared_ptr<Keypair> keypair = peer->handshake.deriveKeypair();
    entry->second.keypair = keypair;
    // The initiator can switch at once, because the response proved that the peer holds the keys.
    // The old current session moves to previous so that packets still on their way can be opened.
    forget(peer->previous);
    peer->previous = std::move(peer->current);
    peer->current = keypair;
    markHandshakeComplete(*peer);
    // The keepalive that lets the responder confirm the session.
    send(*peer, source, keypair->seal({}));
}

void Device::receiveCookieReply(ByteView packet)
{
    const auto reply = CookieReply::parse(packet);
    if (!reply)
        return;
    const auto entry = indices.find(reply->receiver);
    if (entry == indices.end())
        return;
    // Nothing is resent here: the cookie takes effect in mac2 of the next handshake message to
    // this peer.
    if (const auto peer = entry->second.peer.lock(); peer && peer->cookies.consumeReply(*reply))
        logger.verbose("kept a cookie");
}

void Device::receiveTransport(ByteView packet, const UdpBind::Endpoint &source)
{
    const auto header = TransportHeader::parse(packet);
    if (!header)
        return;
    const auto entry = indices.find(header->receiver);
    if (entry == indices.end() || !entry->second.keypair)
        return;
    const auto peer = entry->second.peer.lock();
    const std::shared_ptr<Keypair> keypair = entry->second.keypair;
    // The entry does not keep its peer alive, so a peer that has gone makes the packet count as
    // unopened.
    auto payload = peer ? keypair->open(*header, packet) : std::nullopt;
    if (!payload)
        return;
    // Statistics and endpoint change only after the packet has authenticated, so a forged one
    // cannot redirect the peer.
    peer->rxBytes += packet.size();
    peer->endpoint = source;
    // The first packet opened under next confirms the session on the responder's side. With
    // previous A, current B and next C, A is forgotten and the slots become B, C and empty.
    if (keypair == peer->next) {
        forget(peer->previous);
        peer->previous = std::move(peer->current);
        peer->current = std::move(peer->next);
        // Counted before markHandshakeComplete(), whose notification also wakes
        // waitForConfirmedSessions().
        ++confirmed;
        markHandshakeComplete(*peer);
    }
    // An empty payload is a keepalive, which confirms and counts but has nothing to deliver.
    if (!payload->empty())
        packetDevice->write(std::move(*payload));
}

void Device::markHandshakeComplete(Peer &peer)
{
    peer.lastHandshakeNanos = wallClockNanos();
    ++handshakes;
    handshakeCompleted.notify_all();
}

std::uint32_t Device::newIndex(const std::shared_ptr<Peer> &peer)
{
    std::uint32_t index = Crypto::randomIndex();
    // Handshakes and sessions share one index space, so a value in use by either is drawn again.
    while (indices.count(index) != 0)
        index = Crypto::randomIndex();
    indices[index] = IndexEntry{peer, nullptr};
    return index;
}

void Device::forget(std::shared_ptr<Keypair> &keypair)
{
    if (keypair) {
        // The map entry goes first, because the index is read from the keypair that reset() may
        // destroy. An empty slot is left alone.
        indices.erase(keypair->localIndex());
        keypair.reset();
    }
}

void Device::forgetSession(Peer &peer)
{
    forget(peer.previous);
    forget(peer.current);
    forget(peer.next);
    if (peer.pendingIndex) {
        indices.erase(*peer.pendingIndex);
        peer.pendingIndex.reset();
    }
}

// Takes no lock itself and ignores an unknown key.
void Device::removePeer(const Key &publicKey)
{
    const auto found = std::find_if(peers.begin(), peers.end(), [&](const auto &peer) {
        return peer->publicKey() == publicKey;
    });
    if (found != peers.end()) {
        // Sessions go before the peer does, or their entries would stay behind in indices.
        forgetSession(**found);
        peers.erase(found);
    }
}

void Device::setPrivateKey(const Key &privateKey)
{
    // Existing sessions were agreed under the old identity, so they are dropped even if the same
    // key is set again.
    for (const auto &peer : peers)
        forgetSession(*peer);
    // An all-zero key means no identity: receive() then ignores packets and initiate() reports an
    // error.
    if (Crypto::isZero(privateKey)) {
        identity.reset();
        cookieChecker.reset();
        return;
    }
    identity = StaticIdentity{privateKey, Crypto::publicKey(privateKey)};
    // The checker's keys derive from the public key, so it is rebuilt with each new identity.
    cookieChecker.emplace(identity->publicKey);
    // A device does not talk to itself.
    removePeer(identity->publicKey);
}

// Reopens the sockets on the configured port and, unlike close(), keeps the sessions. A stopped
// device is left alone, as up() will read the port later.
std::error_code Device::rebind()
{
    {
        const Lock lock(mutex);
        if (!running)
            return {};
        running = false;
    }
    stopWorker();
    const Lock lock(mutex);
    return startWorker();
}

std::uint16_t Device::listenPort() const
{
    const Lock lock(mutex);
    return running ? bind->port() : configuredPort;
}

std::uint64_t Device::completedHandshakes() const
{
    const Lock lock(mutex);
    return handshakes;
}

std::uint64_t Device::confirmedSessions() const
{
    const Lock lock(mutex);
    return confirmed;
}

bool Device::waitForHandshakesBeyond(std::uint64_t count, std::chrono::milliseconds timeout)
{
    Lock lock(mutex);
    // The count is a baseline read before starting a handshake: with 3 the wait ends at 4. The
    // second test turns a wake-up caused by close() into false.
    return handshakeCompleted.wait_for(lock, timeout, [&] {
        return handshakes > count || !running;
    }) && handshakes > count;
}

bool Device::waitForConfirmedSessions(std::uint64_t count, std::chrono::milliseconds timeout)
{
    Lock lock(mutex);
    // Here the count is a total to reach, so 3 is met at 3.
    return handshakeCompleted.wait_for(lock, timeout, [&] { return confirmed >= count; });
}

void Device::setSilent(bool value)
{
    const Lock lock(mutex);
    // Affects incoming packets only; initiations can still be sent.
    silent = value;
}

void Device::setUnderLoad(bool value)
{
    const Lock lock(mutex);
    underLoad = value;
}

} // namespace wireguard
