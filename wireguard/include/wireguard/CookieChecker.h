#pragma once

#include "wireguard/Messages.h"

#include <chrono>

namespace wireguard {

// The receiver's side of mac1 and mac2 for this device's own public key: checks the macs of
// incoming initiations and responses and makes cookie replies for a sender's address.
class CookieChecker
{
public:
    using Clock = std::chrono::steady_clock;

    explicit CookieChecker(const Key &ownPublicKey);

    bool checkMac1(ByteView message) const;
    // mac2 made with the cookie that the sender at this address would have been given.
    bool checkMac2(ByteView message, ByteView sourceAddress);
    CookieReply createReply(ByteView message, std::uint32_t receiver, ByteView sourceAddress);

private:
    Crypto::Mac cookieFor(ByteView sourceAddress);

    Key mac1Key;
    Key cookieKey;
    Key secret{};
    std::optional<Clock::time_point> secretMade;
};

} // namespace wireguard
