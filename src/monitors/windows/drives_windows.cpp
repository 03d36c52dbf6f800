#include <windows.h>

#include "common/path_text.h"
#include "monitors/drives.h"

namespace velmora {

bool drive_ready(const std::string& drive) {
    // Without this, asking an empty removable slot may open a "There is no disk in the drive" box.
    DWORD previous = 0;
    bool quiet = ::SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previous) != 0;
    DWORD attributes = ::GetFileAttributesW(utf8_to_wide(drive).c_str());
    if (quiet) {
        ::SetThreadErrorMode(previous, nullptr);
    }
    return attributes != INVALID_FILE_ATTRIBUTES;
}

DriveSet system_drives() {
    DWORD mask = ::GetLogicalDrives();
    if (mask == 0) {
        return {};
    }
    return removable_drive_roots(static_cast<std::uint32_t>(mask), [](const std::string& root) {
        std::wstring wide(root.begin(), root.end());
        return static_cast<unsigned>(::GetDriveTypeW(wide.c_str()));
    });
}

}  // namespace velmora
