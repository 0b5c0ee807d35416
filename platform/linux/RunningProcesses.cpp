#include "platform/RunningProcesses.h"

#include <algorithm>
#include <cctype>
#include <system_error>

namespace platform {

namespace {

// The asked-for names are ASCII file names; letter case is folded for ASCII letters only.
std::string foldedUtf8(const std::wstring &text)
{
    std::string utf8;
    for (const wchar_t c : text) {
        const auto code = static_cast<unsigned long>(c);
        if (code < 0x80) {
            utf8 += static_cast<char>(std::tolower(static_cast<int>(code)));
        } else if (code < 0x800) {
            utf8 += static_cast<char>(0xC0 | (code >> 6));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            utf8 += static_cast<char>(0xE0 | (code >> 12));
            utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            utf8 += static_cast<char>(0xF0 | (code >> 18));
            utf8 += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return utf8;
}

std::string foldedAscii(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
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
        wanted.push_back(foldedUtf8(name));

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
