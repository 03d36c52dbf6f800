#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "cleaner/entry_removal.h"
#include "platform/descriptor.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

[[noreturn]] void fail(const char* what, const fs::path& path, int err) {
    throw fs::filesystem_error(what, path, std::error_code(err, std::generic_category()));
}

struct Listed {
    std::string name;
    bool folder;
};

// The entries of an opened folder, listed whole before anything is removed from it. A folder is
// what the listing says is one (asked again when the file system does not say): whatever takes
// its place later is caught when it is opened without following links.
std::vector<Listed> list_folder(int fd, const fs::path& path) {
    int listing = ::dup(fd);
    DIR* dir = listing < 0 ? nullptr : ::fdopendir(listing);
    if (!dir) {
        int err = errno;
        if (listing >= 0) {
            ::close(listing);
        }
        fail("cannot list", path, err);
    }
    std::vector<Listed> entries;
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) {
            continue;
        }
        bool folder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat st {};
            folder = ::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        }
        entries.push_back({name, folder});
    }
    int err = errno;
    ::closedir(dir);
    if (err != 0) {
        fail("cannot list", path, err);
    }
    return entries;
}

void unlink_in(int parent, const std::string& name, const fs::path& path, int flags) {
    if (::unlinkat(parent, name.c_str(), flags) != 0 && errno != ENOENT) {
        fail("cannot remove", path, errno);
    }
}

// Removes the folder `name` inside the open folder `parent` with everything below it. When the
// entry is no longer a folder (swapped for a link or a file), the entry itself is removed.
void remove_tree_at(int parent, const std::string& name, const fs::path& path) {
    before_folder_open(path);
    int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        int err = errno;
        if (err == ELOOP || err == ENOTDIR) {
            unlink_in(parent, name, path, 0);
            return;
        }
        if (err == ENOENT) {
            return;
        }
        fail("cannot open", path, err);
    }
    {
        Descriptor folder(fd);
        for (const Listed& entry : list_folder(fd, path)) {
            if (entry.folder) {
                remove_tree_at(fd, entry.name, path / entry.name);
            } else {
                unlink_in(fd, entry.name, path / entry.name, 0);
            }
        }
    }
    unlink_in(parent, name, path, AT_REMOVEDIR);
}

}  // namespace

void remove_entry(const fs::path& path) {
    // unlink on a symbolic link removes the link, whatever it points to.
    fs::remove(path);
}

int empty_folder(const fs::path& folder, const std::function<bool(const fs::path&)>& keep,
                 const SkippedEntry& skipped) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            return 0;
        }
        fail("cannot open", folder, errno);
    }
    Descriptor open_folder(fd);
    int count = 0;
    for (const Listed& entry : list_folder(fd, folder)) {
        fs::path path = folder / entry.name;
        if (keep(path)) {
            continue;
        }
        try {
            if (entry.folder) {
                remove_tree_at(fd, entry.name, path);
            } else {
                unlink_in(fd, entry.name, path, 0);
            }
        } catch (const fs::filesystem_error& error) {
            ++count;
            skipped(path, failure_text(error));
        }
    }
    return count;
}

}  // namespace velmora
