#pragma once

#include <filesystem>

namespace platform {

// Registers the "tovrin" link scheme for the current user: opening a link of the scheme
// starts the given program with the link as its one argument. Every call brings the
// registration up to date, so that it follows the program when it moves, and writes only what
// changed. False when the registration could not be written.
bool registerLinkScheme(const std::filesystem::path &program);

} // namespace platform
