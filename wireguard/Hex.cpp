/*
 * Converts bytes to lowercase hexadecimal text and reads fixed-size keys back from it, accepting
 * either letter case.
 */
#include "wireguard/Hex.h"

namespace wireguard {

namespace {
int digitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

std::string Hex::encode(std::span<const std::uint8_t> bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const std::uint8_t b : bytes) {
        // The high half comes first, so 167 is written as "a7".
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

std::optional<Key> Hex::decodeKey(std::string_view text)
{
    // An exact length is required, which also keeps the indexing below in range.
    if (text.size() != keySize * 2)
        return std::nullopt;
    Key key;
    for (std::size_t i = 0; i < keySize; ++i) {
        const int high = digitValue(text[2 * i]);
        const int low = digitValue(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        // For "a7" this gives 10 << 4 | 7, which is 167.
        key[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return key;
}

} // namespace wireguard
