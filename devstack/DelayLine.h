#pragma once

#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>

#include <chrono>
#include <deque>
#include <functional>

// Holds every datagram handed to it for the same fixed time, then delivers it, in arrival
// order. One steady timer is armed for the oldest datagram only, so the delay is as precise as
// the event loop's timer (tens of microseconds) and nothing polls. Used on the thread that runs
// the io_context only.
class DelayLine
{
public:
    using Clock = std::chrono::steady_clock;

    DelayLine(asio::io_context &io, std::chrono::microseconds delay);

    // Runs `deliver` once the delay has passed since now (at once for no delay).
    void push(std::function<void()> deliver);
    void setDelay(std::chrono::microseconds delay) { this->delay = delay; }
    std::chrono::microseconds currentDelay() const { return delay; }

private:
    struct Held
    {
        Clock::time_point due;
        std::function<void()> deliver;
    };

    void armForOldest();
    void deliverDue();

    asio::steady_timer timer;
    std::chrono::microseconds delay;
    std::deque<Held> held;
    bool armed = false;
};
