#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>

// The figures the engine reports, from its last exchanges with the node: the round-trip time
// of the newest answered exchange and the share of unanswered ones among the last few.
class LinkQuality
{
public:
    explicit LinkQuality(std::size_t window = 10) : window(window) {}

    void answered(std::chrono::microseconds roundTrip);
    void unanswered();

    // Whole milliseconds, rounded; none before the first answer.
    std::optional<int> rttMilliseconds() const;
    double lossPercent() const;
    int unansweredInARow() const { return missedInARow; }
    bool everAnswered() const { return lastRoundTrip.has_value(); }

private:
    void remember(bool answer);

    std::size_t window;
    std::deque<bool> recent;
    std::optional<std::chrono::microseconds> lastRoundTrip;
    int missedInARow = 0;
};
