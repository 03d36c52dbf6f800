#include <windows.h>

#include <atomic>
#include <cstring>

#include "platform/file_ops.h"
#include "platform/replaced_file.h"
#include "platform/walk_rule.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

[[noreturn]] void fail(const char* what, const fs::path& path, DWORD err) {
    throw fs::filesystem_error(what, path, std::error_code(static_cast<int>(err), std::system_category()));
}

fs::path temporary_sibling(const fs::path& path) {
    static std::atomic<unsigned> counter{0};
    std::wstring name = L"." + path.filename().native() + L".tmp" + std::to_wstring(GetCurrentProcessId()) +
                        L"-" + std::to_wstring(counter.fetch_add(1));
    return path.parent_path() / name;
}

}  // namespace

void write_file_atomic(const fs::path& destination, std::string_view content, std::optional<unsigned>) {
    const fs::path path = file_to_replace(destination).path;
    fs::path tmp = temporary_sibling(path);
    HANDLE file =
        CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        fail("cannot create", tmp, GetLastError());
    }
    std::size_t done = 0;
    bool ok = true;
    while (ok && done < content.size()) {
        DWORD put = 0;
        ok = WriteFile(file, content.data() + done, static_cast<DWORD>(content.size() - done), &put, nullptr);
        done += put;
    }
    DWORD err = ok ? 0 : GetLastError();
    if (ok && !FlushFileBuffers(file)) {
        ok = false;
        err = GetLastError();
    }
    CloseHandle(file);
    if (!ok) {
        DeleteFileW(tmp.c_str());
        fail("cannot write", tmp, err);
    }
    if (!MoveFileExW(tmp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        err = GetLastError();
        DeleteFileW(tmp.c_str());
        fail("cannot replace", path, err);
    }
}

fs::path create_temporary_sibling(const fs::path& path) {
    static std::atomic<unsigned> counter{0};
    for (;;) {
        fs::path tmp = path.parent_path() / (L".velmora-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                             std::to_wstring(counter.fetch_add(1)) + L".tmp");
        HANDLE file =
            CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            return tmp;
        }
        DWORD err = GetLastError();
        if (err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS) {
            fail("cannot create", tmp, err);
        }
    }
}

void replace_file(const fs::path& from, const fs::path& to) {
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        fail("cannot replace", to, GetLastError());
    }
}

void move_path(const fs::path& from, const fs::path& to, bool replace) {
    // Without MOVEFILE_COPY_ALLOWED: across volumes that reports success when the source cannot be
    // deleted after the copy, and the file would stay where it was.
    DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    if (MoveFileExW(from.c_str(), to.c_str(), flags)) {
        return;
    }
    DWORD err = GetLastError();
    if (err != ERROR_NOT_SAME_DEVICE) {
        throw fs::filesystem_error("cannot move", from, to,
                                   std::error_code(static_cast<int>(err), std::system_category()));
    }
    if (fs::is_directory(from)) {
        // A folder on another volume: copy it whole, then remove the source.
        try {
            fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        } catch (...) {
            std::error_code ignore;
            fs::remove_all(to, ignore);
            throw;
        }
        fs::remove_all(from);
        return;
    }
    // A file on another volume: copied under a temporary name, put in place, and the source removed
    // last. When that fails the copy goes again, so the file is never in both places.
    fs::path tmp = temporary_sibling(to);
    if (!CopyFileW(from.c_str(), tmp.c_str(), TRUE)) {
        err = GetLastError();
        DeleteFileW(tmp.c_str());
        fail("cannot copy", from, err);
    }
    if (!MoveFileExW(tmp.c_str(), to.c_str(), flags)) {
        err = GetLastError();
        SetFileAttributesW(tmp.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(tmp.c_str());
        fail("cannot move", to, err);
    }
    if (!DeleteFileW(from.c_str())) {
        err = GetLastError();
        SetFileAttributesW(to.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(to.c_str());
        fail("cannot move", from, err);
    }
}

bool is_link_reparse_tag(unsigned long tag) {
    return (tag & windows_attribute::name_surrogate_tag_bit) != 0;
}

bool is_link_or_junction(const fs::path& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        return false;
    }
    // Other reparse points hold their content themselves: OneDrive folders carry a cloud tag and
    // must be walked. The tag comes from the folder listing, which opens nothing.
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(path.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
        return true;
    }
    FindClose(find);
    return (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && is_link_reparse_tag(data.dwReserved0);
}

std::optional<FileIdentity> file_identity(const fs::path& path) {
    // No access asked: the identity needs none, and a file that another process holds locked
    // still answers.
    HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    std::optional<FileIdentity> identity;
    // The 128-bit ID where the file system has one (ReFS), else the 64-bit index.
    FILE_ID_INFO id{};
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandleEx(file, FileIdInfo, &id, sizeof id)) {
        std::uint64_t high = 0;
        std::uint64_t low = 0;
        std::memcpy(&low, id.FileId.Identifier, 8);
        std::memcpy(&high, id.FileId.Identifier + 8, 8);
        identity = FileIdentity{id.VolumeSerialNumber, high, low};
    } else if (GetFileInformationByHandle(file, &info)) {
        identity = FileIdentity{info.dwVolumeSerialNumber, 0,
                                (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    }
    CloseHandle(file);
    return identity;
}

bool is_access_denied(const std::error_code& ec) {
    if (ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted) {
        return true;
    }
    if (ec.category() == std::system_category()) {
        int v = ec.value();
        return v == ERROR_ACCESS_DENIED || v == ERROR_SHARING_VIOLATION || v == ERROR_LOCK_VIOLATION;
    }
    return false;
}

}  // namespace velmora
