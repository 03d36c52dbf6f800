// The Windows Recycle Bin of all drives, through the shell.

#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include <optional>

#include "cleaner/cleaner.h"
#include "cleaner/recycle_bin_volume.h"
#include "common/path_text.h"
#include "storage/activity_log.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

// The kind of drive `path` lies on; a UNC path is a network drive.
DriveKind drive_kind_of(const fs::path& path) {
    wchar_t root[MAX_PATH + 1] = {};
    if (!GetVolumePathNameW(path.c_str(), root, MAX_PATH)) {
        return DriveKind::unknown;
    }
    switch (GetDriveTypeW(root)) {
        case DRIVE_FIXED:
            return DriveKind::fixed;
        case DRIVE_REMOVABLE:
            return DriveKind::removable;
        case DRIVE_REMOTE:
            return DriveKind::remote;
        case DRIVE_CDROM:
            return DriveKind::optical;
        case DRIVE_RAMDISK:
            return DriveKind::ram_disk;
        default:
            break;
    }
    const std::wstring& text = path.native();
    bool unc = text.size() > 2 && (text[0] == L'\\' || text[0] == L'/') &&
               (text[1] == L'\\' || text[1] == L'/') && text.rfind(L"\\\\?\\", 0) != 0;
    return unc ? DriveKind::remote : DriveKind::unknown;
}

}  // namespace

namespace {

// What the shell tells of the bins of every drive, or nothing when it cannot tell.
std::optional<SHQUERYRBINFO> query_recycle_bin() {
    SHQUERYRBINFO info{};
    info.cbSize = sizeof info;
    // No root path: the bins of every drive.
    if (SHQueryRecycleBinW(nullptr, &info) != S_OK || info.i64Size < 0 || info.i64NumItems < 0) {
        return std::nullopt;
    }
    return info;
}

}  // namespace

std::uint64_t Cleaner::_recycle_bin_size() {
    std::optional<SHQUERYRBINFO> info = query_recycle_bin();
    return info ? static_cast<std::uint64_t>(info->i64Size) : 0;
}

bool Cleaner::_empty_recycle_bin() {
    bool emptied = SHEmptyRecycleBinW(nullptr, nullptr,
                                      SHERB_NOCONFIRMATION | SHERB_NOPROGRESSUI | SHERB_NOSOUND) == S_OK;
    // The call fails when the bin was empty already, and it can succeed while files that another
    // program holds open stay in the bin: what the bin holds afterwards decides.
    std::optional<SHQUERYRBINFO> left = query_recycle_bin();
    if (!left) {
        return emptied;
    }
    return left->i64NumItems == 0 && left->i64Size == 0;
}

bool Cleaner::move_to_recycle_bin(const fs::path& path) {
    std::error_code ec;
    fs::path full = fs::absolute(path, ec);
    if (ec) {
        full = path;
    }
    // The shell takes backslashes only, and fs::absolute leaves an absolute path as it was written
    // (folders picked in the window come with forward slashes).
    full = full.lexically_normal();
    std::string refusal = recycle_bin_refusal(drive_kind_of(full));
    if (!refusal.empty()) {
        // The shell would delete it for good and report success.
        log_warning("Not moved to the Recycle Bin: " + path_to_text(full) + ": " + refusal);
        return false;
    }
    // A list of one path, ended by an empty entry.
    std::wstring from = full.native();
    from.push_back(L'\0');
    from.push_back(L'\0');
    SHFILEOPSTRUCTW operation{};
    operation.hwnd = nullptr;
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.c_str();
    operation.pTo = nullptr;
    // FOF_ALLOWUNDO sends the file to the bin instead of deleting it; the others keep the shell
    // from showing any progress, confirmation or error window.
    operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_ALLOWUNDO | FOF_NOERRORUI;
    operation.fAnyOperationsAborted = FALSE;
    operation.hNameMappings = nullptr;
    operation.lpszProgressTitle = nullptr;
    return SHFileOperationW(&operation) == 0 && !operation.fAnyOperationsAborted;
}

}  // namespace velmora
