/*
 * Passes lines to a sink on the caller's thread: errors at every level but Silent, verbose lines
 * at Verbose alone, and nothing when the sink is empty.
 */
#include "wireguard/Logger.h"

namespace wireguard {

Logger::Logger(Level level, Sink sink) : level(level), sink(std::move(sink)) {}

void Logger::error(std::string_view line) const
{
    if (level != Level::Silent && sink)
        sink(line);
}

void Logger::verbose(std::string_view line) const
{
    if (level == Level::Verbose && sink)
        sink(line);
}

} // namespace wireguard
