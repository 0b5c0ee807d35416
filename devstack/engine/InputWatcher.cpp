#include "InputWatcher.h"

#include <cstdio>

InputWatcher::InputWatcher()
{
    reader = std::thread([this] {
        char buffer[4096];
        while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
        }
        const std::lock_guard lock(mutex);
        inputClosed = true;
        changed.notify_all();
    });
}

InputWatcher::~InputWatcher()
{
    // The reader ends only with the input; a process that leaves first must not wait for it.
    if (reader.joinable())
        reader.detach();
}

bool InputWatcher::closed() const
{
    const std::lock_guard lock(mutex);
    return inputClosed;
}

bool InputWatcher::waitForClose(std::chrono::steady_clock::duration limit)
{
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, limit, [this] { return inputClosed; });
}
