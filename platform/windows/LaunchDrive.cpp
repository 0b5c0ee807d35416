#include "platform/LaunchDrive.h"

#include <windows.h>

namespace platform {
namespace {

bool isAsciiLetter(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

} // namespace

bool startsAtDriveRoot(const std::wstring &path)
{
    return path.size() >= 3 && isAsciiLetter(path[0]) && path[1] == L':' &&
           (path[2] == L'/' || path[2] == L'\\');
}

bool isOnNetworkDrive(const std::wstring &path)
{
    if (!startsAtDriveRoot(path))
        return false;
    const std::wstring root{path[0], L':', L'\\'};
    // Unknown types and invalid roots count as local; the file checks that follow catch them.
    return GetDriveTypeW(root.c_str()) == DRIVE_REMOTE;
}

} // namespace platform
