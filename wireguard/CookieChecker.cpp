/*
 * Checks the two MACs that end a handshake message and builds the cookie replies that ask a sender
 * to prove its address. A cookie is a MAC of the source address under a changing secret, so it is
 * recomputed on demand and no state is kept per sender.
 */
#include "wireguard/CookieChecker.h"

#include "wireguard/CookieGenerator.h"

namespace wireguard {

namespace {
constexpr auto secretLifetime = std::chrono::seconds(120);
} // namespace

CookieChecker::CookieChecker(const Key &ownPublicKey)
    : mac1Key(CookieGenerator::labelledKey("mac1----", ownPublicKey)),
      cookieKey(CookieGenerator::labelledKey("cookie--", ownPublicKey))
{}

bool CookieChecker::checkMac1(ByteView message) const
{
    if (message.size() < macsSize)
        return false;
    // mac1 covers the bytes before both MACs, while mac2 further down also covers mac1.
    const std::size_t mac1Offset = message.size() - macsSize;
    const Crypto::Mac expected = Crypto::mac(mac1Key, message.first(mac1Offset));
    return Crypto::equalInConstantTime(expected, message.subspan(mac1Offset, Crypto::macSize));
}

bool CookieChecker::checkMac2(ByteView message, ByteView sourceAddress)
{
    if (message.size() < macsSize)
        return false;
    const std::size_t mac2Offset = message.size() - Crypto::macSize;
    const Crypto::Mac cookie = cookieFor(sourceAddress);
    const Crypto::Mac expected = Crypto::mac(cookie, message.first(mac2Offset));
    return Crypto::equalInConstantTime(expected, message.subspan(mac2Offset));
}

// The message must hold both MACs, as its size is not tested here; Device calls this after
// checkMac1() has passed.
CookieReply CookieChecker::createReply(ByteView message, std::uint32_t receiver,
                                       ByteView sourceAddress)
{
    const std::size_t mac1Offset = message.size() - macsSize;
    CookieReply reply;
    reply.receiver = receiver;
    Crypto::randomFill(reply.nonce);
    const Crypto::Mac cookie = cookieFor(sourceAddress);
    // Binding the message's mac1 as additional data means the reply opens only for a sender that
    // still remembers that mac1.
    const Bytes sealed = Crypto::sealExtended(cookieKey, reply.nonce, cookie,
                                              message.subspan(mac1Offset, Crypto::macSize));
    std::copy(sealed.begin(), sealed.end(), reply.encryptedCookie.begin());
    return reply;
}

Crypto::Mac CookieChecker::cookieFor(ByteView sourceAddress)
{
    const auto now = Clock::now();
    // The secret is made on first use and replaced at 120 seconds of age, after which cookies made
    // from the old one fail checkMac2().
    if (!secretMade || now - *secretMade >= secretLifetime) {
        Crypto::randomFill(secret);
        secretMade = now;
    }
    return Crypto::mac(secret, sourceAddress);
}

} // namespace wireguard
