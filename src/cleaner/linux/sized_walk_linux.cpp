/*
 * Walks a folder tree depth-first through open folder descriptors and reports each regular file,
 * and with `include_file_links` each link to one, with its size. Each folder is read whole: its
 * files are reported at once, and its sub-folder names are kept on a stack of open folders. They
 * are entered one at a time, relative to the open parent and without following links. A folder
 * that cannot be opened or read is passed over without a report.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "cleaner/sized_walk.h"

namespace fs = std::filesystem;

namespace velmora {

void walk_sizes(const fs::path& root, bool include_file_links, const SizedVisit& visit) {
    // A folder being walked: it stays open while its sub-folders are, and each sub-folder is opened
    // relative to it without following links, so a sub-folder swapped for a link after it was
    // listed is passed over instead of entered.
    struct Open {
        DIR* dir;
        fs::path path;
        std::vector<std::string> folders;
        std::size_t next = 0;
    };
    // The folders still being walked; the back is the deepest one.
    std::vector<Open> open;
    // Scratch list shared by every call of `enter`; it is cleared each time and reused.
    std::vector<std::pair<std::string, std::uintmax_t>> files;

    // Takes `fd` over: closes it when no DIR can be made of it, else the DIR holds it until
    // closedir.
    auto enter = [&](int fd, fs::path path) {
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            return;
        }
        files.clear();
        std::vector<std::string> folders;
        while (const dirent* entry = ::readdir(dir)) {
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) {
                continue;
            }
            struct stat st {};
            unsigned char type = entry->d_type;
            // The file system gave no type, so fstatat without following links decides; an entry
            // gone by then is skipped.
            if (type == DT_UNKNOWN) {
                if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                    continue;
                }
                type = S_ISREG(st.st_mode)   ? DT_REG
                       : S_ISDIR(st.st_mode) ? DT_DIR
                       : S_ISLNK(st.st_mode) ? DT_LNK
                                             : 0;
            }
            if (type == DT_DIR) {
                folders.emplace_back(name);
            } else if (type == DT_REG) {
                // Asked again for the size, and so an entry no longer a regular file is dropped.
                if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
                    files.emplace_back(name, static_cast<std::uintmax_t>(st.st_size));
                }
            } else if (type == DT_LNK && include_file_links) {
                // Flag 0 follows the link, so the size is the target's; a dangling link or a link
                // to a folder fails the test and is left out.
                if (::fstatat(fd, name, &st, 0) == 0 && S_ISREG(st.st_mode)) {
                    files.emplace_back(name, static_cast<std::uintmax_t>(st.st_size));
                }
            }
        }
        // Files go out before any sub-folder is entered, which gives the order of a folder's files
        // first.
        for (const auto& [name, size] : files) {
            visit(path, name, size);
        }
        open.push_back({dir, std::move(path), std::move(folders)});
    };

    // The root itself is opened following links; when it cannot be opened nothing is reported.
    int root_fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root_fd < 0) {
        return;
    }
    enter(root_fd, root);
    while (!open.empty()) {
        // Fetched anew on each pass, because the push_back in `enter` can reallocate `open`.
        Open& top = open.back();
        if (top.next == top.folders.size()) {
            ::closedir(top.dir);
            open.pop_back();
            continue;
        }
        const std::string& name = top.folders[top.next++];
        // O_NOFOLLOW makes a sub-folder swapped for a link fail here; that and any other failure
        // skip it.
        int fd = ::openat(::dirfd(top.dir), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            enter(fd, top.path / name);
        }
    }
}

}  // namespace velmora
