#include <windows.h>

#include "monitors/drives.h"

namespace velmora {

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
