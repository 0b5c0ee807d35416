/*
 * Encrypts and decrypts the transport packets of one session, with a separate key for each
 * direction. One mutex guards both the send counter and the replay window, so calls from several
 * threads take turns.
 */
#include "wireguard/Keypair.h"

namespace wireguard {

Keypair::Keypair(const Key &sendKey, const Key &receiveKey, std::uint32_t localIndex,
                 std::uint32_t remoteIndex, bool initiator)
    : sendKey(sendKey), receiveKey(receiveKey), local(localIndex), remote(remoteIndex),
      initiator(initiator)
{}

Keypair::~Keypair()
{
    Crypto::wipe(sendKey);
    Crypto::wipe(receiveKey);
}

Bytes Keypair::seal(ByteView payload)
{
    const std::lock_guard lock(mutex);
    TransportHeader header;
    header.receiver = remote;
    // Taking the counter under the lock gives each packet its own nonce; two packets under one
    // nonce would break the cipher.
    header.counter = sendCounter++;
    const Bytes sealed = Crypto::seal(sendKey, Crypto::counterNonce(header.counter), payload, {});
    return header.serialize(sealed);
}

std::optional<Bytes> Keypair::open(const TransportHeader &header, ByteView message)
{
    const std::lock_guard lock(mutex);
    auto payload = Crypto::open(receiveKey, Crypto::counterNonce(header.counter),
                                message.subspan(TransportHeader::size), {});
    // The counter reaches the window only after decryption succeeds, so a forged packet cannot
    // mark a counter as used.
    if (!payload || !replay.accept(header.counter))
        return std::nullopt;
    return payload;
}

} // namespace wireguard
