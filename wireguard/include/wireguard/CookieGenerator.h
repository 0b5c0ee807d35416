#pragma once

#include "wireguard/Messages.h"

#include <chrono>
#include <string_view>

namespace wireguard {

// The sender's side of mac1 and mac2 towards one peer: stamps outgoing initiations and
// responses, and keeps the cookie that the peer sends back when it is under load.
class CookieGenerator
{
public:
    using Clock = std::chrono::steady_clock;

    explicit CookieGenerator(const Key &peerPublicKey);

    // Fills the last 32 bytes of an initiation or response: mac1 always, mac2 with a cookie
    // younger than two minutes, zeros otherwise.
    void addMacs(Bytes &message);
    // Decrypts a cookie reply against the mac1 sent last; false (and nothing kept) otherwise.
    bool consumeReply(const CookieReply &reply);
    bool holdsCookie() const;

    // HASH(label || public key): the mac1 key ("mac1----") and the cookie key ("cookie--").
    static Key labelledKey(std::string_view label, const Key &publicKey);

private:
    Key mac1Key;
    Key cookieKey;
    Crypto::Mac lastMac1{};
    bool sentMac1 = false;
    Crypto::Mac cookie{};
    std::optional<Clock::time_point> cookieReceived;
};

} // namespace wireguard
