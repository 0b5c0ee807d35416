#pragma once

#include <string>

namespace platform {

// Whether the path starts at the root of a drive: on Windows a drive letter, a colon and a
// slash or backslash ("C:\", "d:/"); elsewhere a leading "/". Relative paths, UNC paths and
// empty paths do not.
bool startsAtDriveRoot(const std::wstring &path);

// Whether the drive (Windows) or file system (elsewhere) that holds the path is a network one.
// A path whose drive or file system cannot be determined counts as local.
bool isOnNetworkDrive(const std::wstring &path);

} // namespace platform
