/*
 * Measures how long one WireGuard handshake takes, using a fresh device for each sample. sample()
 * configures the device, sends an initiation and polls the device's "get" text until
 * handshakeMilliseconds() finds a handshake time in it. Results are at least 1, which leaves -1
 * free to mean that setup, sending or waiting failed.
 */
#include "HandshakeSampler.h"

#include "wireguard/Device.h"

#include <charconv>

namespace {

// A signed decimal 64-bit number; anything else counts as 0.
std::int64_t decimalOrZero(std::string_view text)
{
    // std::from_chars accepts a minus but no plus, so the plus is removed by hand. "+-5" has to be
    // refused here, since it would otherwise read as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-')
            return 0;
    }
    std::int64_t value = 0;
    const auto [end, result] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed: "12x" gives 0, and so does a number outside the 64-bit
    // range.
    return result == std::errc() && end == text.data() + text.size() ? value : 0;
}

} // namespace

HandshakeSampler::HandshakeSampler(std::chrono::milliseconds pollLimit,
                                   std::chrono::milliseconds pollInterval)
    : pollLimit(pollLimit), pollInterval(pollInterval)
{}

std::int64_t HandshakeSampler::sample(const std::string &configuration,
                                      const wireguard::Key &publicKey) const
{
    using namespace wireguard;
    // Logging off; the device is closed by its destructor on every way out.
    Device device(std::make_unique<MemoryTun>(), std::make_unique<UdpBind>(), Logger());
    if (device.ipcSet(configuration) || device.up())
        return -1;
    const auto peer = device.lookupPeer(publicKey);
    if (!peer)
        return -1;
    // Read before sending, so that a handshake completed at once still ends the first pause early.
    const std::uint64_t handshakesBefore = device.completedHandshakes();
    const auto start = std::chrono::system_clock::now();
    // Two clocks on purpose: the handshake time in the "get" text is compared with wall-clock
    // time, while the polling limit must not shift when the system clock is adjusted.
    const auto pollingStart = std::chrono::steady_clock::now();
    if (device.sendHandshakeInitiation(peer))
        return -1;
    while (std::chrono::steady_clock::now() - pollingStart < pollLimit) {
        if (const auto milliseconds = handshakeMilliseconds(device.ipcGet(), start))
            return *milliseconds;
        // The pause ends early when the device reports a completed handshake; the value
        // itself still comes from the "get" text.
        device.waitForHandshakesBeyond(handshakesBefore, pollInterval);
    }
    return -1;
}

std::optional<std::int64_t>
HandshakeSampler::handshakeMilliseconds(std::string_view getText,
                                        std::chrono::system_clock::time_point start)
{
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
    while (!getText.empty()) {
        const auto end = getText.find('\n');
        const std::string_view line = getText.substr(0, end);
        // A last line without a newline is still read; the remaining text then becomes empty and
        // ends the loop.
        getText = end == std::string_view::npos ? std::string_view() : getText.substr(end + 1);
        const auto equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::string_view key = line.substr(0, equals);
        if (key == "last_handshake_time_sec")
            seconds = decimalOrZero(line.substr(equals + 1));
        else if (key == "last_handshake_time_nsec")
            nanoseconds = decimalOrZero(line.substr(equals + 1));
    }
    // Zero seconds, whether reported, absent or unreadable, means no handshake yet, so the caller
    // keeps polling.
    if (seconds <= 0)
        return std::nullopt;
    using namespace std::chrono;
    const std::int64_t startNanos =
        duration_cast<std::chrono::nanoseconds>(start.time_since_epoch()).count();
    const std::int64_t startSeconds = startNanos / 1000000000;
    // Differences first, so that no sum of seconds and nanoseconds can overflow.
    const long double differenceNanos = static_cast<long double>(seconds - startSeconds) * 1e9L +
                                        static_cast<long double>(nanoseconds) -
                                        static_cast<long double>(startNanos % 1000000000);
    // With a start at 100 s + 900000000 ns and a handshake at 102 s + 150000000 ns, the difference
    // is 2000000000 + 150000000 - 900000000 = 1250000000 ns, or 1250 ms.
    const long double milliseconds = differenceNanos / 1e6L;
    // Also covers a handshake time before the start, as after a clock step backwards.
    if (milliseconds <= 1.0L)
        return 1;
    // Converting a value beyond the 64-bit range would be undefined, so the result is capped
    // slightly below that limit.
    if (milliseconds >= 9.2e18L)
        return INT64_MAX;
    return static_cast<std::int64_t>(milliseconds);
}
