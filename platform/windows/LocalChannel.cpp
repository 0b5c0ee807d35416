#include "platform/LocalChannel.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include <aclapi.h>
#include <bcrypt.h>
#include <sddl.h>

namespace platform {
namespace {

constexpr std::size_t secretBytes = 16;
constexpr wchar_t secretFileName[] = L"desktop-channel.secret";

// The buffer of one kind of information about the current process's token; empty when
// unreadable.
std::vector<BYTE> ownToken(TOKEN_INFORMATION_CLASS kind)
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    DWORD size = 0;
    GetTokenInformation(token, kind, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    const bool read = size > 0 && GetTokenInformation(token, kind, buffer.data(), size, &size) != 0;
    CloseHandle(token);
    return read ? buffer : std::vector<BYTE>();
}

PSID userOf(std::vector<BYTE> &tokenUser)
{
    return reinterpret_cast<TOKEN_USER *>(tokenUser.data())->User.Sid;
}

DWORD lastSubAuthority(PSID sid)
{
    return *GetSidSubAuthority(sid, *GetSidSubAuthorityCount(sid) - 1);
}

DWORD ownIntegrity()
{
    std::vector<BYTE> label = ownToken(TokenIntegrityLevel);
    if (label.empty())
        return SECURITY_MANDATORY_MEDIUM_RID;
    return lastSubAuthority(reinterpret_cast<TOKEN_MANDATORY_LABEL *>(label.data())->Label.Sid);
}

// The integrity level of an object's mandatory label; an object without one counts as
// medium.
DWORD integrityOf(PACL labels)
{
    for (DWORD i = 0; labels && i < labels->AceCount; ++i) {
        void *ace = nullptr;
        if (GetAce(labels, i, &ace) &&
            static_cast<ACE_HEADER *>(ace)->AceType == SYSTEM_MANDATORY_LABEL_ACE_TYPE)
            return lastSubAuthority(&static_cast<SYSTEM_MANDATORY_LABEL_ACE *>(ace)->SidStart);
    }
    return SECURITY_MANDATORY_MEDIUM_RID;
}

struct LocalFreeDeleter
{
    void operator()(void *memory) const { LocalFree(memory); }
};

// A security descriptor that makes the current user the owner, with full access for that user
// and nobody else.
std::unique_ptr<void, LocalFreeDeleter> userOnlyDescriptor()
{
    std::vector<BYTE> self = ownToken(TokenUser);
    if (self.empty())
        return nullptr;
    wchar_t *sid = nullptr;
    if (!ConvertSidToStringSidW(userOf(self), &sid))
        return nullptr;
    const std::wstring text = std::wstring(L"O:") + sid + L"D:P(A;;GA;;;" + sid + L")";
    LocalFree(sid);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1,
                                                              &descriptor, nullptr))
        return nullptr;
    return std::unique_ptr<void, LocalFreeDeleter>(descriptor);
}

// True when the pipe's owner is the current user and its integrity level is not below the
// caller's (up to medium, where objects without a label stand): a lower-integrity process of
// the same user, such as a sandbox, cannot pose as the running copy.
bool pipeIsCurrentUsers(HANDLE pipe)
{
    PSID owner = nullptr;
    PACL labels = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(pipe, SE_FILE_OBJECT,
                        OWNER_SECURITY_INFORMATION | LABEL_SECURITY_INFORMATION, &owner, nullptr,
                        nullptr, &labels, &descriptor) != ERROR_SUCCESS)
        return false;
    std::vector<BYTE> self = ownToken(TokenUser);
    const bool trusted =
        owner && !self.empty() && EqualSid(owner, userOf(self)) &&
        integrityOf(labels) >= std::min<DWORD>(ownIntegrity(), SECURITY_MANDATORY_MEDIUM_RID);
    LocalFree(descriptor);
    return trusted;
}

bool isSecret(const std::string &text)
{
    return text.size() == secretBytes * 2 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

std::string readSecret(const std::filesystem::path &file)
{
    HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return {};
    char text[secretBytes * 2 + 1];
    DWORD read = 0;
    const bool readable = ReadFile(handle, text, sizeof text, &read, nullptr) != 0;
    CloseHandle(handle);
    const std::string secret(text, readable ? read : 0);
    return isSecret(secret) ? secret : std::string();
}

std::string newSecret()
{
    unsigned char bytes[secretBytes];
    if (!BCRYPT_SUCCESS(
            BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
        return {};
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    SecureZeroMemory(bytes, sizeof bytes);
    return text;
}

// Writes the secret beside the file and moves it into place whole, so that no start reads a
// half-written one; without `replace` a file that is already there stays.
bool placeSecret(const std::filesystem::path &file, const std::string &secret, bool replace)
{
    std::filesystem::path written = file;
    written += L"." + std::to_wstring(GetCurrentProcessId()) + L".new";
    HANDLE handle = CreateFileW(written.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    DWORD size = 0;
    const bool whole =
        WriteFile(handle, secret.data(), static_cast<DWORD>(secret.size()), &size, nullptr) &&
        size == secret.size();
    CloseHandle(handle);
    const bool placed = whole && MoveFileExW(written.c_str(), file.c_str(),
                                             replace ? MOVEFILE_REPLACE_EXISTING : 0);
    if (!placed)
        DeleteFileW(written.c_str());
    return placed;
}

// The random secret in the user's data folder, made on first use; empty when it can be
// neither read nor made.
std::string channelSecret(const std::filesystem::path &dataFolder)
{
    const std::filesystem::path file = dataFolder / secretFileName;
    if (std::string secret = readSecret(file); !secret.empty())
        return secret;
    const std::string fresh = newSecret();
    if (fresh.empty())
        return {};
    // Another start may have placed its own meanwhile: that one stands, unless the file holds
    // no secret at all.
    if (!placeSecret(file, fresh, false) && readSecret(file).empty())
        placeSecret(file, fresh, true);
    return readSecret(file);
}

std::wstring pipePath(const std::filesystem::path &address)
{
    return L"\\\\.\\pipe\\" + address.wstring();
}

} // namespace

std::filesystem::path localChannelAddress(const std::string &name,
                                          const std::filesystem::path &dataFolder)
{
    const std::string secret = channelSecret(dataFolder);
    if (secret.empty())
        return {};
    return std::filesystem::path(name + "-" + secret);
}

std::vector<std::filesystem::path> localChannelAddresses(const std::string &name,
                                                         const std::filesystem::path &dataFolder)
{
    const std::filesystem::path address = localChannelAddress(name, dataFolder);
    if (address.empty())
        return {};
    return {address};
}

// Pipe names are shared by every user of the machine, and a pipe someone else made first
// would take this user's instances in beside its own. So the first instance of the pipe is
// made here, owned by and open only to this user, and held while `listen` adds the channel's
// own instances; those keep the pipe, and with it the first instance's security, alive once
// it is closed.
bool listenFirst(const std::filesystem::path &address, const std::function<bool()> &listen)
{
    const auto descriptor = userOnlyDescriptor();
    if (address.empty() || !descriptor)
        return false;
    SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), descriptor.get(), FALSE};
    // Every instance of a pipe must have the same type, instance count and time-out: these
    // are the ones QLocalServer gives its instances.
    constexpr DWORD instanceTimeout = 3000;
    HANDLE first = CreateNamedPipeW(pipePath(address).c_str(),
                                    PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                    PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT,
                                    PIPE_UNLIMITED_INSTANCES, 0, 0, instanceTimeout, &security);
    if (first == INVALID_HANDLE_VALUE)
        return false;
    // Disconnected at once, this instance takes no client: whatever a later copy sends goes
    // to an instance the channel serves, never to this one, which is closed unread.
    DisconnectNamedPipe(first);
    const bool listening = listen();
    CloseHandle(first);
    return listening;
}

std::intptr_t connectOwnChannel(const std::filesystem::path &address, int waitMs)
{
    if (address.empty())
        return -1;
    const std::wstring pipe = pipePath(address);
    // Identification only: the server may learn who connects, but can never act as the caller.
    const auto open = [&pipe] {
        return CreateFileW(pipe.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION,
                           nullptr);
    };
    HANDLE handle = open();
    if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_PIPE_BUSY &&
        WaitNamedPipeW(pipe.c_str(), static_cast<DWORD>(waitMs)))
        handle = open();
    if (handle == INVALID_HANDLE_VALUE)
        return -1;
    if (!pipeIsCurrentUsers(handle)) {
        CloseHandle(handle);
        return -1;
    }
    return reinterpret_cast<std::intptr_t>(handle);
}

void closeChannelConnection(std::intptr_t descriptor)
{
    CloseHandle(reinterpret_cast<HANDLE>(descriptor));
}

} // namespace platform
