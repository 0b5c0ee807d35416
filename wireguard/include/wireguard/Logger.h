#pragma once

#include <functional>
#include <string_view>

namespace wireguard {

// Where a device's log lines go. A silent logger (the default) writes nothing at all.
class Logger
{
public:
    enum class Level { Silent, Error, Verbose };
    using Sink = std::function<void(std::string_view line)>;

    Logger() = default;
    Logger(Level level, Sink sink);

    void error(std::string_view line) const;
    void verbose(std::string_view line) const;

private:
    Level level = Level::Silent;
    Sink sink;
};

} // namespace wireguard
