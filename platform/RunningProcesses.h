#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace platform {

// A running process whose executable file name is one of the names asked for.
struct RunningProcess
{
    std::wstring name;           // the asked-for name it matched, exactly as it was asked for
    std::filesystem::path image; // the full path of its executable image
};

// The processes running now whose executable file name equals one of names without regard to
// letter case, in the order the system lists them. A process whose image path cannot be read
// is left out; when the process list itself cannot be read the result is empty.
std::vector<RunningProcess> runningProcessesNamed(const std::vector<std::wstring> &names);

} // namespace platform
