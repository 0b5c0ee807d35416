/*
 * Sending side of the handshake MACs: addMacs() finishes each outgoing message and remembers its
 * mac1, which consumeReply() needs to open a cookie sent in answer. A cookie kept that way goes
 * into mac2 of later messages until it expires.
 */
#include "wireguard/CookieGenerator.h"

#include <algorithm>

namespace wireguard {

namespace {
constexpr auto cookieLifetime = std::chrono::seconds(120);
} // namespace

Key CookieGenerator::labelledKey(std::string_view label, const Key &publicKey)
{
    const auto *text = reinterpret_cast<const std::uint8_t *>(label.data());
    return Crypto::hash({ByteView(text, label.size()), publicKey});
}

CookieGenerator::CookieGenerator(const Key &peerPublicKey)
    : mac1Key(labelledKey("mac1----", peerPublicKey)),
      cookieKey(labelledKey("cookie--", peerPublicKey))
{}

// The message must already be serialized with room for both MACs at its end. mac1 is written first
// because mac2 is computed over it.
void CookieGenerator::addMacs(Bytes &message)
{
    const std::size_t mac1Offset = message.size() - macsSize;
    const std::size_t mac2Offset = mac1Offset + Crypto::macSize;
    lastMac1 = Crypto::mac(mac1Key, ByteView(message.data(), mac1Offset));
    sentMac1 = true;
    std::copy(lastMac1.begin(), lastMac1.end(), message.begin() + mac1Offset);
    // Without a fresh cookie mac2 stays all zero.
    Crypto::Mac mac2{};
    if (holdsCookie())
        mac2 = Crypto::mac(cookie, ByteView(message.data(), mac2Offset));
    std::copy(mac2.begin(), mac2.end(), message.begin() + mac2Offset);
}

bool CookieGenerator::consumeReply(const CookieReply &reply)
{
    if (!sentMac1)
        return false;
    // Just the latest mac1 is kept, so a reply to an earlier message fails to open and leaves the
    // held cookie unchanged.
    const auto opened =
        Crypto::openExtended(cookieKey, reply.nonce, reply.encryptedCookie, lastMac1);
    if (!opened || opened->size() != cookie.size())
        return false;
    std::copy(opened->begin(), opened->end(), cookie.begin());
    cookieReceived = Clock::now();
    return true;
}

bool CookieGenerator::holdsCookie() const
{
    return cookieReceived && Clock::now() - *cookieReceived < cookieLifetime;
}

} // namespace wireguard
