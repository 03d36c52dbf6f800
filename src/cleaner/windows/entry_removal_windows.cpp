#include <windows.h>

#include "cleaner/entry_removal.h"

namespace fs = std::filesystem;

namespace velmora {

bool is_directory_junction(const fs::path& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
        !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return false;
    }
    // The reparse tag of a directory entry comes with its find data.
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW(path.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
        return false;
    }
    FindClose(find);
    return data.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT;
}

void remove_entry(const fs::path& path) {
    // A link to a folder is itself a directory entry: RemoveDirectoryW removes the link, never
    // the folder it points to; DeleteFileW removes files and links to files.
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            return;
        }
        throw fs::filesystem_error("cannot remove", path,
                                   std::error_code(static_cast<int>(error), std::system_category()));
    }
    BOOL removed =
        (attributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(path.c_str()) : DeleteFileW(path.c_str());
    if (!removed) {
        throw fs::filesystem_error("cannot remove", path,
                                   std::error_code(static_cast<int>(GetLastError()), std::system_category()));
    }
}

}  // namespace velmora
