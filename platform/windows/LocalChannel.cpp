#include "platform/LocalChannel.h"

#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include <sddl.h>

namespace platform {
namespace {

// The user a process token belongs to, as a TOKEN_USER in its buffer; empty when unreadable.
std::vector<BYTE> tokenUser(HANDLE process)
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token))
        return {};
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    const bool read =
        size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size) != 0;
    CloseHandle(token);
    return read ? buffer : std::vector<BYTE>();
}

PSID userOf(std::vector<BYTE> &buffer)
{
    return reinterpret_cast<TOKEN_USER *>(buffer.data())->User.Sid;
}

struct LocalFreeDeleter
{
    void operator()(void *memory) const { LocalFree(memory); }
};

// A security descriptor that gives the current user full access and nobody else any.
std::unique_ptr<void, LocalFreeDeleter> userOnlyDescriptor()
{
    std::vector<BYTE> self = tokenUser(GetCurrentProcess());
    if (self.empty())
        return nullptr;
    wchar_t *sid = nullptr;
    if (!ConvertSidToStringSidW(userOf(self), &sid))
        return nullptr;
    const std::wstring text = std::wstring(L"D:P(A;;GA;;;") + sid + L")";
    LocalFree(sid);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1,
                                                              &descriptor, nullptr))
        return nullptr;
    return std::unique_ptr<void, LocalFreeDeleter>(descriptor);
}

} // namespace

std::filesystem::path localChannelAddress(const std::string &name, const std::filesystem::path &)
{
    return std::filesystem::path(name);
}

// Pipe names are shared by every user of the machine, and a pipe someone else made first
// would take this user's instances in beside its own. So the first instance of the pipe is
// made here, only for this user, and held while `listen` adds the channel's own instances;
// those keep the pipe, and with it the first instance's security, alive once it is closed.
bool listenFirst(const std::filesystem::path &address, const std::function<bool()> &listen)
{
    const auto descriptor = userOnlyDescriptor();
    if (!descriptor)
        return false;
    SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), descriptor.get(), FALSE};
    const std::wstring pipe = L"\\\\.\\pipe\\" + address.wstring();
    // Every instance of a pipe must have the same type, instance count and time-out: these
    // are the ones QLocalServer gives its instances.
    constexpr DWORD instanceTimeout = 3000;
    HANDLE first =
        CreateNamedPipeW(pipe.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE,
                         PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, PIPE_UNLIMITED_INSTANCES,
                         0, 0, instanceTimeout, &security);
    if (first == INVALID_HANDLE_VALUE)
        return false;
    const bool listening = listen();
    CloseHandle(first);
    return listening;
}

bool peerIsCurrentUser(std::intptr_t descriptor)
{
    ULONG serverProcessId = 0;
    if (!GetNamedPipeServerProcessId(reinterpret_cast<HANDLE>(descriptor), &serverProcessId))
        return false;
    HANDLE server = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, serverProcessId);
    if (!server)
        return false;
    std::vector<BYTE> peer = tokenUser(server);
    CloseHandle(server);
    std::vector<BYTE> self = tokenUser(GetCurrentProcess());
    return !peer.empty() && !self.empty() && EqualSid(userOf(peer), userOf(self));
}

} // namespace platform
