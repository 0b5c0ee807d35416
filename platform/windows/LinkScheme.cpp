#include "platform/LinkScheme.h"

#include <string>

#include <windows.h>

namespace platform {
namespace {

// Creates (or opens) a key below the current user's root and sets its string value; a null
// name sets the key's default value.
bool writeString(const wchar_t *keyPath, const wchar_t *name, const std::wstring &value)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, keyPath, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    const auto size = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    const LONG status =
        RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()), size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

} // namespace

bool registerLinkScheme(const std::filesystem::path &program)
{
    const std::wstring command =
        L"\"" + std::filesystem::path(program).make_preferred().wstring() + L"\" \"%1\"";
    const bool named = writeString(L"Software\\Classes\\tovrin", nullptr, L"URL:Tovrin");
    const bool marked = writeString(L"Software\\Classes\\tovrin", L"URL Protocol", L"");
    const bool commanded =
        writeString(L"Software\\Classes\\tovrin\\shell\\open\\command", nullptr, command);
    return named && marked && commanded;
}

} // namespace platform
