#include "DelayLine.h"

DelayLine::DelayLine(asio::io_context &io, std::chrono::microseconds delay)
    : timer(io), delay(delay)
{}

void DelayLine::push(std::function<void()> deliver)
{
    if (delay.count() <= 0 && held.empty()) {
        deliver();
        return;
    }
    held.push_back({Clock::now() + delay, std::move(deliver)});
    armForOldest();
}

void DelayLine::armForOldest()
{
    if (armed || held.empty())
        return;
    armed = true;
    timer.expires_at(held.front().due);
    timer.async_wait([this](const std::error_code &error) {
        armed = false;
        if (!error)
            deliverDue();
    });
}

void DelayLine::deliverDue()
{
    // The delay is the same for every datagram, so the queue is in due order; a delay changed
    // while datagrams wait only moves the later ones.
    const auto now = Clock::now();
    while (!held.empty() && held.front().due <= now) {
        auto deliver = std::move(held.front().deliver);
        held.pop_front();
        deliver();
    }
    armForOldest();
}
