#pragma once
// The removable drives attached now. A drive is the text of its root: a letter, a colon and a
// backslash on Windows (E:\), the mount folder's full path on Linux (/media/alice/STICK). The set
// is ordered by that text.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace velmora {

using DriveSet = std::set<std::string>;

// Windows: the roots of the drive letters whose type is removable. Linux and others: the folders
// that are mount points directly inside mount_parents($USER). Never fails: what cannot be asked or
// listed counts as no drive.
DriveSet system_drives();

// Whether a drive's root can be reached now; a failing test counts as not ready. On Windows an
// empty card reader or floppy slot answers quietly, without the system's "no disk" prompt.
bool drive_ready(const std::string& drive);

// The drive-type code of a removable drive (DRIVE_REMOVABLE).
inline constexpr unsigned REMOVABLE_DRIVE_TYPE = 2;

// The roots "A:\" to "Z:\" of the bits 0 to 25 set in `mask` whose `drive_type` is removable.
DriveSet removable_drive_roots(std::uint32_t mask,
                               const std::function<unsigned(const std::string& root)>& drive_type);

// Where desktops mount removable media for `user`: /media/user, /run/media/user and /media; with
// an empty user /media, /run/media and /media.
std::vector<std::filesystem::path> mount_parents(const std::string& user);

#ifndef _WIN32
// The folders directly inside `parents` that are mount points; a parent that is missing or cannot
// be listed is passed over.
DriveSet mounted_folders_in(const std::vector<std::filesystem::path>& parents);
#endif

}  // namespace velmora
