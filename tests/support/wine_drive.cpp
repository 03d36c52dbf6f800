/*
 * Adds and removes Wine drive letters by sending one define-drive request to Wine's mount manager
 * device. The request is a single buffer: a fixed header, then the Unix folder's bytes and a
 * closing zero, found through an offset from the buffer's start. WineDrive sends the request on
 * construction and keeps its result, so pull, which the destructor also calls, sends a removal
 * only for a letter that was defined, and at most once. free_letters picks letters that are free
 * to use.
 */
#include "support/wine_drive.h"

#include <windows.h>
#include <winioctl.h>

#include <cstring>

#include "support/wine_scratch.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

// The request of Wine's mount manager that defines (or, with DRIVE_NO_ROOT_DIR, removes) a drive
// letter served from a Unix folder; its layout is Wine's.
struct MountmgrUnixDrive {
    ULONG size;
    ULONG type;
    ULONG fs_type;
    DWORD serial;
    ULONGLONG unix_dev;
    WCHAR letter;
    USHORT mount_point_offset;
    USHORT device_offset;
    USHORT label_offset;
};
constexpr DWORD IOCTL_MOUNTMGR_DEFINE_UNIX_DRIVE =
    CTL_CODE('m', 32, METHOD_BUFFERED, FILE_READ_ACCESS | FILE_WRITE_ACCESS);

}  // namespace

bool define_wine_drive(wchar_t letter, unsigned type, const std::string& unix_folder) {
    // The zero fill leaves every header field not set below at zero and ends the folder text with
    // a NUL; e.g. a 10-byte folder gives a buffer of the header's size plus 11.
    std::vector<char> request(sizeof(MountmgrUnixDrive) + unix_folder.size() + 1, '\0');
    auto* drive = reinterpret_cast<MountmgrUnixDrive*>(request.data());
    drive->size = static_cast<ULONG>(request.size());
    drive->type = type;
    drive->letter = letter;
    // A removal carries no folder, so its mount_point_offset stays zero.
    if (type != DRIVE_NO_ROOT_DIR) {
        drive->mount_point_offset = sizeof(MountmgrUnixDrive);
        std::memcpy(request.data() + sizeof(MountmgrUnixDrive), unix_folder.c_str(), unix_folder.size());
    }
    HANDLE manager = CreateFileW(L"\\\\.\\MountPointManager", GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (manager == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD returned = 0;
    BOOL done = DeviceIoControl(manager, IOCTL_MOUNTMGR_DEFINE_UNIX_DRIVE, request.data(),
                                static_cast<DWORD>(request.size()), nullptr, 0, &returned, nullptr);
    CloseHandle(manager);
    return done != 0;
}

WineDrive::WineDrive(wchar_t letter, unsigned type, const fs::path& folder)
    : letter_(letter), defined_(define_wine_drive(letter, type, wine_unix_path(folder))) {}

void WineDrive::pull() {
    if (defined_) {
        define_wine_drive(letter_, DRIVE_NO_ROOT_DIR, "");
        defined_ = false;
    }
}

std::vector<wchar_t> free_letters(std::size_t count) {
    DWORD used = GetLogicalDrives();
    std::vector<wchar_t> letters;
    // Scans from bit 24 (Y) down to bit 3 (D), so A, B, C and Z are never offered; a set bit in
    // GetLogicalDrives marks a letter in use.
    for (int bit = 'Y' - 'A'; bit >= 3 && letters.size() < count; --bit) {
        if (!(used & (1u << bit))) {
            letters.push_back(static_cast<wchar_t>(L'A' + bit));
        }
    }
    return letters;
}

}  // namespace velmora::test
