#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// Per-user local channels (the client's activation channel) that no other user of the machine
// can take over: another user must neither make the channel first and so receive what this
// user's processes send, nor connect to it.

// The address of the current user's channel called `name`; empty when none can be had.
// Where channels are socket files it is a short path in a folder that only the current user
// can use: the user's runtime folder (XDG_RUNTIME_DIR) when it is private to the user, else a
// private folder of the user's own under /tmp. On Windows it is a pipe in the machine-wide
// pipe namespace whose name joins `name` with a random secret kept in `dataFolder` (the
// user's own data folder), so that nobody else can make it ahead of the user; listenFirst()
// and connectOwnChannel() check the rest there.
std::filesystem::path localChannelAddress(const std::string &name,
                                          const std::filesystem::path &dataFolder);

// Every address where a copy of the current user's may listen as `name`, the one
// localChannelAddress() gives first: a copy started without a private runtime folder (or with
// another one) listens under /tmp, where a later copy then looks as well.
std::vector<std::filesystem::path> localChannelAddresses(const std::string &name,
                                                         const std::filesystem::path &dataFolder);

// Calls `listen`, which makes a channel listen at `address` for the current user only, while
// holding the address as its first and only owner, and returns what it returned. False without
// calling it when someone else already has a channel at the address (on Windows a pipe of that
// name, which the call could otherwise join as one more instance).
bool listenFirst(const std::filesystem::path &address, const std::function<bool()> &listen);

// Connects to the channel at `address` for reading and writing, waiting at most `waitMs` for
// a busy one, and returns the connection's native descriptor (a socket, or on Windows an
// overlapped pipe handle) for QLocalSocket::setSocketDescriptor(). -1, with nothing sent, when
// there is no channel or its far end is not the current user's: on Linux the peer process runs
// as another user; on Windows the pipe's owner is another user or its integrity level is below
// the caller's, and the connection only lets the server identify the caller, never act as it.
std::intptr_t connectOwnChannel(const std::filesystem::path &address, int waitMs);

// Closes a connection that connectOwnChannel() returned and nothing took over.
void closeChannelConnection(std::intptr_t descriptor);

} // namespace platform
