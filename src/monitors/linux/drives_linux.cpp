#include <fcntl.h>
#include <sys/stat.h>

#include "common/path_text.h"
#include "monitors/drives.h"
#include "platform/system_paths.h"

#ifndef STATX_ATTR_MOUNT_ROOT
#define STATX_ATTR_MOUNT_ROOT 0x00002000
#endif

namespace fs = std::filesystem;

namespace velmora {

namespace {

// A folder (not a link to one) that is the root of a mount. The kernel says so directly since
// Linux 5.8; before that a different device than the parent's, or the parent's own inode, tells.
bool is_mount_point(const fs::path& folder) {
    struct statx own;
    if (::statx(AT_FDCWD, folder.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE | STATX_INO,
                &own) != 0 ||
        !S_ISDIR(own.stx_mode)) {
        return false;
    }
    if (own.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) {
        return (own.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    }
    struct stat self;
    struct stat parent;
    if (::lstat(folder.c_str(), &self) != 0 || ::stat((folder / "..").c_str(), &parent) != 0) {
        return false;
    }
    return self.st_dev != parent.st_dev || self.st_ino == parent.st_ino;
}

}  // namespace

DriveSet mounted_folders_in(const std::vector<fs::path>& parents) {
    DriveSet drives;
    for (const auto& parent : parents) {
        std::error_code ec;
        fs::directory_iterator it(parent, ec);
        for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
            if (is_mount_point(it->path())) {
                drives.insert(path_to_text(it->path()));
            }
        }
    }
    return drives;
}

bool drive_ready(const std::string& drive) {
    std::error_code ec;
    return fs::exists(path_from_text(drive), ec) && !ec;
}

DriveSet system_drives() {
    return mounted_folders_in(mount_parents(env_value("USER").value_or("")));
}

}  // namespace velmora
