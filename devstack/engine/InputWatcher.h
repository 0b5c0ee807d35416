#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// Watches the engine's standard input after the start line: the client closing it is the
// request to shut the tunnel down. Anything written meanwhile is read and ignored.
class InputWatcher
{
public:
    InputWatcher();
    ~InputWatcher();
    InputWatcher(const InputWatcher &) = delete;
    InputWatcher &operator=(const InputWatcher &) = delete;

    bool closed() const;
    // Waits up to `limit`; true as soon as the input is closed.
    bool waitForClose(std::chrono::steady_clock::duration limit);

private:
    mutable std::mutex mutex;
    std::condition_variable changed;
    bool inputClosed = false;
    std::thread reader;
};
