/*
 * Finds running programs by file name: one snapshot of the process list is filtered by name, and
 * only the matches are opened to learn their full image path. A process whose path cannot be read
 * is left out, and a failed snapshot gives an empty result.
 */
#include "platform/RunningProcesses.h"

#include <windows.h>

#include <tlhelp32.h>

namespace platform {

namespace {

const std::wstring *matchingName(const wchar_t *exeFile, const std::vector<std::wstring> &names)
{
    // The comparison ignores case and locale. The result points into names, so it lives no longer
    // than that list.
    for (const std::wstring &name : names)
        if (CompareStringOrdinal(exeFile, -1, name.c_str(), static_cast<int>(name.size()), TRUE) ==
            CSTR_EQUAL)
            return &name;
    return nullptr;
}

bool readImagePath(DWORD processId, std::filesystem::path &image)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (!process)
        return false;
    // Room for the longest path Windows allows; size goes in as the capacity and comes back as the
    // length without the terminating zero.
    std::wstring buffer(32768, L'\0');
    DWORD size = static_cast<DWORD>(buffer.size());
    const bool read = QueryFullProcessImageNameW(process, 0, buffer.data(), &size) != 0;
    CloseHandle(process);
    if (read) {
        buffer.resize(size);
        image = buffer;
    }
    return read;
}

} // namespace

std::vector<RunningProcess> runningProcessesNamed(const std::vector<std::wstring> &names)
{
    std::vector<RunningProcess> found;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return found;
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless dwSize is set beforehand.
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        const std::wstring *name = matchingName(entry.szExeFile, names);
        std::filesystem::path image;
        if (name && readImagePath(entry.th32ProcessID, image))
            found.push_back({*name, image});
    }
    CloseHandle(snapshot);
    return found;
}

} // namespace platform
