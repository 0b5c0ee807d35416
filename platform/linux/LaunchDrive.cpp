#include "platform/LaunchDrive.h"

#include "platform/linux/Utf8.h"

#include <algorithm>
#include <filesystem>
#include <linux/magic.h>
#include <sys/vfs.h>

namespace platform {
namespace {

// File systems whose files live on other machines. FUSE is left out: it may hold anything.
constexpr unsigned long networkFileSystems[] = {
    NFS_SUPER_MAGIC, SMB_SUPER_MAGIC,  CIFS_SUPER_MAGIC, SMB2_SUPER_MAGIC, AFS_SUPER_MAGIC,
    AFS_FS_MAGIC,    CEPH_SUPER_MAGIC, CODA_SUPER_MAGIC, NCP_SUPER_MAGIC,  V9FS_MAGIC,
    0x0bd00bd0, // Lustre
    0x47504653, // GPFS
    0x20030528, // OrangeFS
    0x19830326, // BeeGFS
    0xaad7aaea, // PanFS
};

} // namespace

bool startsAtDriveRoot(const std::wstring &path)
{
    return !path.empty() && path.front() == L'/';
}

bool isOnNetworkDrive(const std::wstring &path)
{
    // A file that does not exist yet lies on the file system of its nearest existing folder.
    for (std::filesystem::path place = utf8FromWide(path); !place.empty();
         place = place.parent_path()) {
        struct statfs facts
        {
        };
        if (statfs(place.c_str(), &facts) == 0) {
            const auto type = static_cast<unsigned long>(facts.f_type);
            return std::find(std::begin(networkFileSystems), std::end(networkFileSystems), type) !=
                   std::end(networkFileSystems);
        }
        if (place == place.parent_path())
            break;
    }
    return false;
}

} // namespace platform
