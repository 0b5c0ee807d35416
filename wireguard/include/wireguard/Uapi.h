#pragma once

#include "wireguard/Device.h"

namespace wireguard {

// The "set" and "get" texts of the WireGuard cross-platform configuration protocol.
class Uapi
{
public:
    // Applies the lines in order; the first refused line ends the operation with an error
    // (lines before it stay applied, as in other implementations). An empty line ends the text.
    static std::optional<UapiError> set(Device &device, std::string_view text);
    // Device keys, then each peer's keys, in the order other implementations write them.
    static std::string get(Device &device);

private:
    class SetOperation;
};

} // namespace wireguard
