/*
 * Splits an endpoint at its last colon. split() leaves the port's digits and range to
 * isValidPort(), so a caller needs both.
 */
#include "HostPort.h"

#include <algorithm>

std::optional<HostPort> HostPort::split(std::string_view text)
{
    // The last colon starts the port: "[::1]:80" gives "::1" and "80", while "::1:80" is refused
    // because its host part holds colons without brackets.
    const auto colon = text.rfind(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    std::string_view host = text.substr(0, colon);
    const std::string_view port = text.substr(colon + 1);
    if (!host.empty() && host.front() == '[') {
        if (host.back() != ']')
            return std::nullopt;
        host = host.substr(1, host.size() - 2);
        if (host.find_first_of("[]") != std::string_view::npos)
            return std::nullopt;
    } else if (host.find_first_of(":[]") != std::string_view::npos ||
               port.find_first_of("[]") != std::string_view::npos) {
        return std::nullopt;
    }
    return HostPort{std::string(host), std::string(port)};
}

bool HostPort::isValidPort(std::string_view port)
{
    if (port.empty() ||
        !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    unsigned long value = 0;
    for (const char c : port) {
        value = value * 10 + static_cast<unsigned long>(c - '0');
        // Checked after each digit, so a long run of digits cannot overflow; leading zeros pass.
        if (value > 65535)
            return false;
    }
    return value != 0;
}
