#pragma once

#include <string>

namespace platform {

// The UTF-8 bytes of a wide (UTF-32) text. Linux file names are bytes, and the standard
// conversions follow the process locale, which may be "C" and then refuses every non-ASCII
// character.
inline std::string utf8FromWide(const std::wstring &text)
{
    std::string bytes;
    for (const wchar_t wide : text) {
        const auto c = static_cast<char32_t>(wide);
        if (c < 0x80) {
            bytes += static_cast<char>(c);
        } else if (c < 0x800) {
            bytes += static_cast<char>(0xc0 | (c >> 6));
            bytes += static_cast<char>(0x80 | (c & 0x3f));
        } else if (c < 0x10000) {
            bytes += static_cast<char>(0xe0 | (c >> 12));
            bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
            bytes += static_cast<char>(0x80 | (c & 0x3f));
        } else {
            bytes += static_cast<char>(0xf0 | (c >> 18));
            bytes += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
            bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
            bytes += static_cast<char>(0x80 | (c & 0x3f));
        }
    }
    return bytes;
}

} // namespace platform
