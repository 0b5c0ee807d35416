#pragma once

#include <filesystem>

namespace platform {

// The folder the Steam launcher is installed in, as the system records it; empty when Steam
// is not installed or the record cannot be read. The folder is not checked further.
std::filesystem::path steamFolder();

} // namespace platform
