#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "monitors/folder_states.h"

namespace fs = std::filesystem;

namespace velmora {

namespace {

FileState state_of(const struct stat& st) {
    return FileState{static_cast<std::int64_t>(st.st_size),
                     static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

bool is_dot_entry(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

}  // namespace

// One readdir and at most one fstatat per entry, relative to the open folder: the shield lists
// whole trees every two seconds, so this is as lean as find(1).
void add_file_states(const fs::path& root, WalkDepth depth, Snapshot& snapshot) {
    const bool recursive = depth == WalkDepth::whole_tree;
    std::string top = root.native();
    while (top.size() > 1 && top.back() == '/') {
        top.pop_back();
    }
    std::vector<std::string> pending{top};
    std::vector<std::string> subfolders;
    std::string path;
    bool at_root = true;
    while (!pending.empty()) {
        std::string folder = std::move(pending.back());
        pending.pop_back();
        // The root may itself be a link (a Documents folder kept on another disk); below it,
        // O_NOFOLLOW keeps a folder swapped for a link after listing from leading elsewhere.
        int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (at_root ? 0 : O_NOFOLLOW);
        at_root = false;
        int fd = ::open(folder.c_str(), flags);
        if (fd < 0) {
            continue;
        }
        DIR* dir = ::fdopendir(fd);
        if (dir == nullptr) {
            ::close(fd);
            continue;
        }
        path = folder;
        if (path.back() != '/') {
            path += '/';
        }
        const std::size_t base = path.size();
        subfolders.clear();
        while (const dirent* entry = ::readdir(dir)) {
            const char* name = entry->d_name;
            if (is_dot_entry(name)) {
                continue;
            }
            unsigned char type = entry->d_type;
            struct stat st;
            bool examined = false;
            if (type == DT_UNKNOWN) {
                if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                    continue;
                }
                examined = true;
                type = S_ISDIR(st.st_mode)   ? DT_DIR
                       : S_ISLNK(st.st_mode) ? DT_LNK
                       : S_ISREG(st.st_mode) ? DT_REG
                                             : 0;
            }
            path.resize(base);
            path += name;
            if (type == DT_DIR) {
                if (recursive) {
                    subfolders.push_back(path);
                }
            } else if (type == DT_REG) {
                if ((examined || ::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) && S_ISREG(st.st_mode)) {
                    snapshot.add(path, state_of(st));
                }
            } else if (type == DT_LNK) {
                if (::fstatat(fd, name, &st, 0) == 0 && S_ISREG(st.st_mode)) {
                    snapshot.add(path, state_of(st));
                }
            }
        }
        ::closedir(dir);
        // Reversed onto the stack, so subfolders are walked in the order they were listed.
        for (auto it = subfolders.rbegin(); it != subfolders.rend(); ++it) {
            pending.push_back(std::move(*it));
        }
    }
}

}  // namespace velmora
