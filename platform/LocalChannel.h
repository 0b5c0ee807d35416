#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace platform {

// Per-user local channels (the client's activation channel) that no other user of the machine
// can take over: another user must neither make the channel first and so receive what this
// user's processes send, nor connect to it.

// The address of the channel called `name`. Where channels are socket files it is a file in
// `privateFolder`, a folder that only the current user can write, so that nobody else can make
// a channel there. On Windows it is the pipe of that name in the machine-wide pipe namespace,
// which is why listenFirst() and peerIsCurrentUser() are needed there.
std::filesystem::path localChannelAddress(const std::string &name,
                                          const std::filesystem::path &privateFolder);

// Calls `listen`, which makes a channel listen at `address` for the current user only, while
// holding the address as its first and only owner, and returns what it returned. False without
// calling it when someone else already has a channel at the address (on Windows a pipe of that
// name, which the call could otherwise join as one more instance).
bool listenFirst(const std::filesystem::path &address, const std::function<bool()> &listen);

// True when the process at the far end of a connected channel, given by its native descriptor
// (a socket, or on Windows the client end of a pipe), runs as the current user.
bool peerIsCurrentUser(std::intptr_t descriptor);

} // namespace platform
