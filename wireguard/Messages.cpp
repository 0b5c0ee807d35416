/*
 * Converts the four WireGuard message kinds between structs and their wire bytes. Each serialize
 * feeds its fields to a Writer, and each parse checks type and length before a Reader takes the
 * same fields in the same order. The two orders must stay in step, since nothing on the wire names
 * a field.
 */
#include "wireguard/Messages.h"

#include <algorithm>

namespace wireguard {

namespace {

class Writer
{
public:
    explicit Writer(std::size_t size) { bytes.reserve(size); }
    // The type takes one byte and is followed by three zero bytes, which messageTypeOf insists on
    // when reading.
    void type(MessageType t)
    {
        bytes.push_back(static_cast<std::uint8_t>(t));
        bytes.insert(bytes.end(), 3, 0);
    }
    void u32(std::uint32_t v) { little(v, 4); }
    void u64(std::uint64_t v) { little(v, 8); }
    void raw(ByteView b) { bytes.insert(bytes.end(), b.begin(), b.end()); }
    Bytes bytes;

private:
    // Least significant byte first: 0x01020304 with a count of 4 is written as 04 03 02 01.
    void little(std::uint64_t v, int count)
    {
        for (int i = 0; i < count; ++i)
            bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
};

// Reads fields in sequence, starting at offset 4 to skip the type and its zero bytes. It does no
// bounds checks, so callers must verify the packet's length first.
class Reader
{
public:
    explicit Reader(ByteView b) : bytes(b), offset(4) {}
    std::uint32_t u32() { return static_cast<std::uint32_t>(little(4)); }
    std::uint64_t u64() { return little(8); }
    template <std::size_t N> void raw(std::array<std::uint8_t, N> &out)
    {
        std::copy_n(bytes.begin() + offset, N, out.begin());
        offset += N;
    }

private:
    std::uint64_t little(int count)
    {
        std::uint64_t v = 0;
        // Each byte is widened to 64 bits before the shift; as a plain int, shifts of 32 and more
        // would be undefined.
        for (int i = 0; i < count; ++i)
            v |= std::uint64_t(bytes[offset + i]) << (8 * i);
        offset += count;
        return v;
    }
    ByteView bytes;
    std::size_t offset;
};

// Demands the exact size, so a truncated packet and one with trailing bytes are both refused. An
// unrecognised type is an empty optional, which equals no MessageType.
bool hasShape(ByteView packet, MessageType type, std::size_t size)
{
    return packet.size() == size && messageTypeOf(packet) == type;
}

} // namespace

std::optional<MessageType> messageTypeOf(ByteView packet)
{
    if (packet.size() < 4 || packet[1] != 0 || packet[2] != 0 || packet[3] != 0)
        return std::nullopt;
    // The range check comes before the cast, so callers only ever see one of the four known types.
    if (packet[0] < 1 || packet[0] > 4)
        return std::nullopt;
    return static_cast<MessageType>(packet[0]);
}

Bytes Initiation::serialize() const
{
    Writer w(size);
    w.type(MessageType::Initiation);
    w.u32(sender);
    w.raw(ephemeral);
    w.raw(encryptedStatic);
    w.raw(encryptedTimestamp);
    // The macs come last because CookieGenerator::addMacs fills in the final 32 bytes of the
    // finished message.
    w.raw(mac1);
    w.raw(mac2);
    return w.bytes;
}

std::optional<Initiation> Initiation::parse(ByteView packet)
{
    if (!hasShape(packet, MessageType::Initiation, size))
        return std::nullopt;
    Reader r(packet);
    Initiation m;
    m.sender = r.u32();
    r.raw(m.ephemeral);
    r.raw(m.encryptedStatic);
    r.raw(m.encryptedTimestamp);
    r.raw(m.mac1);
    r.raw(m.mac2);
    return m;
}

Bytes Response::serialize() const
{
    Writer w(size);
    w.type(MessageType::Response);
    w.u32(sender);
    w.u32(receiver);
    w.raw(ephemeral);
    w.raw(encryptedNothing);
    w.raw(mac1);
    w.raw(mac2);
    return w.bytes;
}

std::optional<Response> Response::parse(ByteView packet)
{
    if (!hasShape(packet, MessageType::Response, size))
        return std::nullopt;
    Reader r(packet);
    Response m;
    m.sender = r.u32();
    m.receiver = r.u32();
    r.raw(m.ephemeral);
    r.raw(m.encryptedNothing);
    r.raw(m.mac1);
    r.raw(m.mac2);
    return m;
}

Bytes CookieReply::serialize() const
{
    Writer w(size);
    w.type(MessageType::CookieReply);
    w.u32(receiver);
    w.raw(nonce);
    w.raw(encryptedCookie);
    return w.bytes;
}

std::optional<CookieReply> CookieReply::parse(ByteView packet)
{
    if (!hasShape(packet, MessageType::CookieReply, size))
        return std::nullopt;
    Reader r(packet);
    CookieReply m;
    m.receiver = r.u32();
    r.raw(m.nonce);
    r.raw(m.encryptedCookie);
    return m;
}

Bytes TransportHeader::serialize(ByteView sealedPayload) const
{
    Writer w(size + sealedPayload.size());
    w.type(MessageType::Transport);
    w.u32(receiver);
    w.u64(counter);
    w.raw(sealedPayload);
    return w.bytes;
}

std::optional<TransportHeader> TransportHeader::parse(ByteView packet)
{
    // Transport packets vary in length, so only a minimum is checked here. The sealed payload is
    // not copied; it stays in the packet behind the header.
    if (packet.size() < minimumMessageSize || messageTypeOf(packet) != MessageType::Transport)
        return std::nullopt;
    Reader r(packet);
    TransportHeader h;
    h.receiver = r.u32();
    h.counter = r.u64();
    return h;
}

} // namespace wireguard
