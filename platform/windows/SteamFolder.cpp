/*
 * Reads the Steam folder from the current user's registry in two calls, size first and text
 * second; a missing or non-string value gives an empty path.
 */
#include "platform/SteamFolder.h"

#include <windows.h>

#include <string>

namespace platform {

std::filesystem::path steamFolder()
{
    constexpr wchar_t key[] = L"Software\\Valve\\Steam";
    constexpr wchar_t value[] = L"SteamPath";
    DWORD bytes = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, key, value, RRF_RT_REG_SZ, nullptr, nullptr, &bytes) !=
        ERROR_SUCCESS)
        return {};
    std::wstring text(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    if (RegGetValueW(HKEY_CURRENT_USER, key, value, RRF_RT_REG_SZ, nullptr, text.data(), &bytes) !=
        ERROR_SUCCESS)
        return {};
    // The reported size counts the terminating zero, so the text is cut there.
    text.resize(wcsnlen(text.c_str(), text.size()));
    return text;
}

} // namespace platform
