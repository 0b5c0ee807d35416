// WireGuard datagrams from the network into a running device that has configured peers.
//
// The first byte of an input shapes the datagram: bits 0-1 pick the message (initiation,
// response, cookie reply, transport), the rest of the input is its content at that message's
// size (a transport message takes the length it is given). Bit 2 stamps a valid mac1, so
// initiations and responses reach the handshake; bit 3 aims the message at a live index of the
// device (the fuzz peer's session or the handshake the device has pending with it); bit 4 puts
// the device under load; bit 5 sends the rest of the input as it is, whatever its size.
//
// After each datagram a second peer sends a transport message on its own session, and the
// input is done when the device has delivered that one: so each input is handled whole, in
// order, and a device that stops answering is a failure.
#include "FuzzCheck.h"
#include "wireguard/CookieGenerator.h"
#include "wireguard/Device.h"
#include "wireguard/Hex.h"

#include <asio/ip/udp.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <thread>

using namespace wireguard;
using asio::ip::udp;

namespace {

constexpr auto answerLimit = std::chrono::seconds(20);
constexpr std::size_t largestTransport = 1500;

class Harness
{
public:
    Harness()
    {
        FUZZ_CHECK(Crypto::initialise());
        fuzzPeer = newIdentity();
        barrierPeer = newIdentity();
        const StaticIdentity own = newIdentity();
        devicePublic = own.publicKey;

        device = std::make_unique<Device>(
            std::make_unique<MemoryTun>(),
            std::make_unique<UdpBind>(asio::ip::make_address("127.0.0.1")));
        const std::string config =
            "private_key=" + Hex::encode(own.privateKey) +
            "\npublic_key=" + Hex::encode(fuzzPeer.publicKey) +
            "\nallowed_ip=10.0.0.2/32\npublic_key=" + Hex::encode(barrierPeer.publicKey) +
            "\nallowed_ip=10.0.0.3/32\n";
        FUZZ_CHECK(!device->ipcSet(config));
        FUZZ_CHECK(!device->up());
        deviceAt = udp::endpoint(asio::ip::make_address("127.0.0.1"), device->listenPort());
        socket.open(udp::v4());
        socket.bind(udp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
        socket.non_blocking(true);

        fuzzSession = handshake(fuzzPeer, 1, fuzzIndex);
        barrierSession = handshake(barrierPeer, 2, barrierIndex);
        FUZZ_CHECK(device->waitForConfirmedSessions(2, answerLimit));

        // The device's own initiation stays unanswered: responses have a pending index to hit.
        FUZZ_CHECK(!device->sendHandshakeInitiation(device->lookupPeer(fuzzPeer.publicKey)));
        const auto initiation = Initiation::parse(receive());
        FUZZ_CHECK(initiation);
        pendingIndex = initiation->sender;
    }

    void deliver(const std::uint8_t *data, std::size_t size)
    {
        if (size == 0)
            return;
        const std::uint8_t shape = data[0];
        const Bytes content(data + 1, data + size);
        device->setUnderLoad(shape & 0x10);
        send(shape & 0x20 ? content : shaped(shape, content));
        awaitBarrier();
        drain();
    }

private:
    static StaticIdentity newIdentity()
    {
        StaticIdentity identity;
        identity.privateKey = Crypto::generatePrivateKey();
        identity.publicKey = Crypto::publicKey(identity.privateKey);
        return identity;
    }

    Bytes shaped(std::uint8_t shape, const Bytes &content) const
    {
        static constexpr std::size_t sizes[] = {Initiation::size, Response::size, CookieReply::size,
                                                0};
        const int kind = shape & 3;
        const std::size_t size = kind == 3 ? TransportHeader::minimumMessageSize +
                                                 std::min(content.size(), largestTransport)
                                           : sizes[kind];
        Bytes packet(size, 0);
        std::copy_n(content.begin(), std::min(size, content.size()), packet.begin());
        packet[0] = std::uint8_t(kind + 1);
        packet[1] = packet[2] = packet[3] = 0;
        if (shape & 0x08) {
            // The receiver field: at 8 in a response, at 4 in a cookie reply and a transport.
            const std::uint32_t index =
                kind == 1 || (kind == 2 && content.size() % 2) ? pendingIndex : fuzzIndex;
            if (kind != 0)
                writeIndex(packet, kind == 1 ? 8 : 4, index);
        }
        if ((shape & 0x04) && kind < 2)
            CookieGenerator(devicePublic).addMacs(packet);
        return packet;
    }

    static void writeIndex(Bytes &packet, std::size_t at, std::uint32_t index)
    {
        for (int i = 0; i < 4; ++i)
            packet[at + i] = std::uint8_t(index >> (8 * i));
    }

    std::unique_ptr<Keypair> handshake(const StaticIdentity &peer, std::uint32_t index,
                                       std::uint32_t &deviceIndex)
    {
        Handshake ours;
        const auto initiation = ours.createInitiation(
            peer, devicePublic, Crypto::generatePrivateKey(), index, Tai64n::now());
        FUZZ_CHECK(initiation);
        Bytes wire = initiation->serialize();
        CookieGenerator(devicePublic).addMacs(wire);
        send(wire);
        const auto response = Response::parse(receive());
        FUZZ_CHECK(response && ours.consumeResponse(peer, *response, Key{}));
        deviceIndex = response->sender;
        std::unique_ptr<Keypair> session = ours.deriveKeypair();
        send(session->seal({})); // the keepalive that confirms the session
        return session;
    }

    void awaitBarrier()
    {
        ++barriers;
        const Bytes marker(reinterpret_cast<const std::uint8_t *>(&barriers),
                           reinterpret_cast<const std::uint8_t *>(&barriers + 1));
        send(barrierSession->seal(marker));
        const auto deadline = std::chrono::steady_clock::now() + answerLimit;
        for (;;) {
            if (const auto packet = device->tun().read(); packet && *packet == marker)
                return;
            if (std::chrono::steady_clock::now() > deadline) {
                std::fprintf(stderr, "the device stopped handling datagrams\n");
                std::abort();
            }
            std::this_thread::yield();
        }
    }

    void send(const Bytes &packet) { socket.send_to(asio::buffer(packet), deviceAt); }

    Bytes receive()
    {
        const auto deadline = std::chrono::steady_clock::now() + answerLimit;
        Bytes packet(2048);
        for (;;) {
            udp::endpoint from;
            std::error_code error;
            const std::size_t got = socket.receive_from(asio::buffer(packet), from, 0, error);
            if (!error) {
                packet.resize(got);
                return packet;
            }
            FUZZ_CHECK(std::chrono::steady_clock::now() < deadline);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Answers the device sent (cookie replies) are not looked at.
    void drain()
    {
        std::array<std::uint8_t, 2048> packet;
        udp::endpoint from;
        std::error_code error;
        while (socket.receive_from(asio::buffer(packet), from, 0, error), !error) {
        }
    }

    asio::io_context io;
    udp::socket socket{io};
    StaticIdentity fuzzPeer;
    StaticIdentity barrierPeer;
    Key devicePublic{};
    std::unique_ptr<Device> device;
    udp::endpoint deviceAt;
    std::unique_ptr<Keypair> fuzzSession;
    std::unique_ptr<Keypair> barrierSession;
    std::uint32_t fuzzIndex = 0;
    std::uint32_t barrierIndex = 0;
    std::uint32_t pendingIndex = 0;
    std::uint64_t barriers = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static Harness harness;
    harness.deliver(data, size);
    return 0;
}
