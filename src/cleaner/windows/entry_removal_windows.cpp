#include <windows.h>

#include <string>
#include <vector>

#include "cleaner/entry_removal.h"
#include "platform/file_ops.h"
#include "platform/walk_rule.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

[[noreturn]] void fail(const char* what, const fs::path& path, DWORD err) {
    throw fs::filesystem_error(what, path, std::error_code(static_cast<int>(err), std::system_category()));
}

bool is_gone(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// A folder held open while it is emptied. Opened without FILE_SHARE_DELETE, it cannot be renamed,
// moved or replaced by anyone else until it is closed, so the paths below it keep naming what was
// listed; FILE_FLAG_OPEN_REPARSE_POINT opens a link or junction itself, never its target.
class HeldFolder {
  public:
    HeldFolder(const fs::path& path, DWORD flags)
        : handle_(CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr)),
          error_(handle_ == INVALID_HANDLE_VALUE ? GetLastError() : 0) {}
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;
    ~HeldFolder() { close(); }

    bool opened() const { return handle_ != INVALID_HANDLE_VALUE; }
    DWORD error() const { return error_; }
    // The attributes of what was opened, 0 when they cannot be read.
    DWORD attributes() const {
        BY_HANDLE_FILE_INFORMATION info{};
        return GetFileInformationByHandle(handle_, &info) ? info.dwFileAttributes : 0;
    }
    void close() {
        if (opened()) {
            CloseHandle(handle_);
            handle_ = INVALID_HANDLE_VALUE;
        }
    }

  private:
    HANDLE handle_;
    DWORD error_;
};

struct Listed {
    std::wstring name;
    DWORD attributes;
    DWORD reparse_tag;
};

std::vector<Listed> list_folder(const fs::path& path) {
    std::vector<Listed> entries;
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW((path / L"*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) {
            return entries;
        }
        fail("cannot list", path, error);
    }
    do {
        std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") {
            continue;
        }
        entries.push_back({name, data.dwFileAttributes,
                           (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? data.dwReserved0 : 0});
    } while (FindNextFileW(find, &data));
    DWORD error = GetLastError();
    FindClose(find);
    if (error != ERROR_NO_MORE_FILES) {
        fail("cannot list", path, error);
    }
    return entries;
}

// The reparse tag of an entry, from its folder's listing; an entry that cannot be found counts as
// a link, so that nothing is entered through it.
DWORD reparse_tag_of(const fs::path& path) {
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW(path.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
        return IO_REPARSE_TAG_SYMLINK;
    }
    FindClose(find);
    return data.dwReserved0;
}

// A folder to descend into: a real folder, or a reparse point that holds its own content
// (OneDrive's cloud folders); links and junctions are removed as entries.
bool is_walked_folder(const Listed& entry) {
    return walk_step(ListedEntry::windows(entry.attributes, entry.reparse_tag)) == WalkStep::enter;
}

void remove_tree(const fs::path& path) {
    before_folder_open(path);
    HeldFolder folder(path, FILE_FLAG_OPEN_REPARSE_POINT);
    if (!folder.opened()) {
        if (is_gone(folder.error())) {
            return;
        }
        fail("cannot open", path, folder.error());
    }
    DWORD attributes = folder.attributes();
    if (attributes == 0) {
        attributes = GetFileAttributesW(path.c_str());  // no answer through the handle
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        // Swapped for a file since it was listed.
        folder.close();
        remove_entry(path);
        return;
    }
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) && is_link_reparse_tag(reparse_tag_of(path))) {
        // Swapped for a link or junction since it was listed: removed as the link it is.
        folder.close();
        remove_entry(path);
        return;
    }
    for (const Listed& entry : list_folder(path)) {
        if (is_walked_folder(entry)) {
            remove_tree(path / entry.name);
        } else {
            remove_entry(path / entry.name);
        }
    }
    // Closed first: a folder is removed once nobody holds it open. Whatever takes its name in
    // between is at most an emptied folder or a link, and RemoveDirectoryW removes a link itself.
    folder.close();
    if (!RemoveDirectoryW(path.c_str())) {
        DWORD error = GetLastError();
        if (!is_gone(error)) {
            fail("cannot remove", path, error);
        }
    }
}

}  // namespace

void remove_entry(const fs::path& path) {
    // A link to a folder is itself a directory entry: RemoveDirectoryW removes the link, never
    // the folder it points to; DeleteFileW removes files and links to files.
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD error = GetLastError();
        if (is_gone(error)) {
            return;
        }
        fail("cannot remove", path, error);
    }
    BOOL removed =
        (attributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(path.c_str()) : DeleteFileW(path.c_str());
    if (!removed) {
        fail("cannot remove", path, GetLastError());
    }
}

int empty_folder(const fs::path& folder, const std::function<bool(const fs::path&)>& keep,
                 const SkippedEntry& skipped) {
    // The folder itself may be reached through a link; what lies below it is not.
    HeldFolder held(folder, 0);
    if (!held.opened()) {
        if (is_gone(held.error())) {
            return 0;
        }
        fail("cannot open", folder, held.error());
    }
    if (!(held.attributes() & FILE_ATTRIBUTE_DIRECTORY)) {
        fail("cannot list", folder, ERROR_DIRECTORY);
    }
    int count = 0;
    for (const Listed& entry : list_folder(folder)) {
        fs::path path = folder / entry.name;
        if (keep(path)) {
            continue;
        }
        try {
            if ((entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
                entry.reparse_tag == IO_REPARSE_TAG_MOUNT_POINT) {
                ++count;
                skipped(path, "directory junction left in place");
                continue;
            }
            if (is_walked_folder(entry)) {
                remove_tree(path);
            } else {
                remove_entry(path);
            }
        } catch (const fs::filesystem_error& error) {
            ++count;
            skipped(path, failure_text(error));
        }
    }
    return count;
}

}  // namespace velmora
