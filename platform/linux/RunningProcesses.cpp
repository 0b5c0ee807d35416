#include "platform/RunningProcesses.h"

#include "platform/linux/Utf8.h"

#include <algorithm>
#include <cctype>
#include <system_error>

namespace platform {

namespace {

// Letter case is folded for ASCII letters only, whatever the process locale: the bytes of
// other characters stay as they are.
std::string foldedAscii(std::string text)
{
    for (char &c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool isProcessFolder(const std::string &name)
{
    return !name.empty() &&
           std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isdigit(c); });
}

} // namespace

// Every /proc/<pid>/exe that can be read; the kernel lists the processes by id.
std::vector<RunningProcess> runningProcessesNamed(const std::vector<std::wstring> &names)
{
    std::vector<std::string> wanted;
    for (const std::wstring &name : names)
        wanted.push_back(foldedAscii(utf8FromWide(name)));

    std::vector<RunningProcess> found;
    std::error_code error;
    std::filesystem::directory_iterator processes("/proc", error);
    for (const auto end = std::filesystem::directory_iterator(); !error && processes != end;
         processes.increment(error)) {
        if (!isProcessFolder(processes->path().filename().native()))
            continue;
        std::error_code linkError;
        const std::filesystem::path image =
            std::filesystem::read_symlink(processes->path() / "exe", linkError);
        if (linkError)
            continue;
        const std::string fileName = foldedAscii(image.filename().native());
        const auto match = std::find(wanted.begin(), wanted.end(), fileName);
        if (match != wanted.end())
            found.push_back({names[std::size_t(match - wanted.begin())], image});
    }
    return found;
}

} // namespace platform
