// The Windows Recycle Bin of all drives, through the shell.

#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include "cleaner/cleaner.h"

namespace fs = std::filesystem;

namespace velmora {

std::uint64_t Cleaner::_recycle_bin_size() {
    SHQUERYRBINFO info{};
    info.cbSize = sizeof info;
    // No root path: the bins of every drive.
    if (SHQueryRecycleBinW(nullptr, &info) != S_OK || info.i64Size < 0) {
        return 0;
    }
    return static_cast<std::uint64_t>(info.i64Size);
}

bool Cleaner::_empty_recycle_bin() {
    if (SHEmptyRecycleBinW(nullptr, nullptr, SHERB_NOCONFIRMATION | SHERB_NOPROGRESSUI | SHERB_NOSOUND) ==
        S_OK) {
        return true;
    }
    // The call also fails when the bin was empty already.
    return _recycle_bin_size() == 0;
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
