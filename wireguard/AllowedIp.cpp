/*
 * Turns text of the form address/length into a network and back. Parsing clears the bits below the
 * prefix, so two spellings of one network compare equal, and toString() prints that cleared form,
 * not the text that was read.
 */
#include "wireguard/AllowedIp.h"

#include <charconv>

namespace wireguard {

namespace {
template <typename Bytes> void clearHostBits(Bytes &bytes, unsigned prefixLength)
{
    // With a prefix length of 20, byte 2 starts at bit 16 and keeps 4 bits: 0xff << 4 cut to a
    // byte is 0xf0, so 23 becomes 16. Byte 3 starts at bit 24 and becomes 0.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const unsigned first = static_cast<unsigned>(i) * 8;
        if (first >= prefixLength)
            bytes[i] = 0;
        else if (prefixLength - first < 8)
            bytes[i] &= static_cast<unsigned char>(0xff << (8 - (prefixLength - first)));
    }
}
} // namespace

std::optional<AllowedIp> AllowedIp::parse(std::string_view text)
{
    // The length is mandatory: a bare address is rejected, not read as a single host.
    const auto slash = text.find('/');
    if (slash == std::string_view::npos)
        return std::nullopt;
    std::error_code error;
    const auto address = asio::ip::make_address(std::string(text.substr(0, slash)), error);
    const std::string_view bits = text.substr(slash + 1);
    unsigned length = 0;
    const auto [end, result] = std::from_chars(bits.data(), bits.data() + bits.size(), length);
    // The end check refuses trailing characters such as "24x", which from_chars would otherwise
    // accept as 24.
    if (error || bits.empty() || result != std::errc() || end != bits.data() + bits.size())
        return std::nullopt;
    if (length > (address.is_v4() ? 32u : 128u))
        return std::nullopt;
    AllowedIp out;
    out.prefixLength = length;
    if (address.is_v4()) {
        auto bytes = address.to_v4().to_bytes();
        clearHostBits(bytes, length);
        out.address = asio::ip::address_v4(bytes);
    } else {
        auto bytes = address.to_v6().to_bytes();
        clearHostBits(bytes, length);
        out.address = asio::ip::address_v6(bytes);
    }
    return out;
}

std::string AllowedIp::toString() const
{
    return address.to_string() + "/" + std::to_string(prefixLength);
}

} // namespace wireguard
