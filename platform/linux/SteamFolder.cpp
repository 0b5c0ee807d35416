#include "platform/SteamFolder.h"

#include <cstdlib>
#include <system_error>

namespace platform {

// The usual places of a native Steam install under the user's home folder.
std::filesystem::path steamFolder()
{
    const char *home = std::getenv("HOME");
    if (!home || !*home)
        return {};
    const std::filesystem::path homeFolder(home);
    for (const auto &candidate :
         {homeFolder / ".steam" / "steam", homeFolder / ".local" / "share" / "Steam"}) {
        std::error_code error;
        if (std::filesystem::exists(candidate, error))
            return candidate;
    }
    return {};
}

} // namespace platform
