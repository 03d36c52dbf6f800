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
    std::vector<fs::path> pending{root};
    std::vector<std::pair<std::string, std::uintmax_t>> files;
    std::vector<fs::path> folders;
    while (!pending.empty()) {
        fs::path folder = std::move(pending.back());
        pending.pop_back();
        int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            continue;
        }
        files.clear();
        folders.clear();
        while (const dirent* entry = ::readdir(dir)) {
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) {
                continue;
            }
            struct stat st {};
            unsigned char type = entry->d_type;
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
                folders.push_back(folder / name);
            } else if (type == DT_REG) {
                if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
                    files.emplace_back(name, static_cast<std::uintmax_t>(st.st_size));
                }
            } else if (type == DT_LNK && include_file_links) {
                if (::fstatat(fd, name, &st, 0) == 0 && S_ISREG(st.st_mode)) {
                    files.emplace_back(name, static_cast<std::uintmax_t>(st.st_size));
                }
            }
        }
        ::closedir(dir);
        for (const auto& [name, size] : files) {
            visit(folder, name, size);
        }
        // Reversed onto the stack, so folders are visited in the order they were listed.
        for (auto f = folders.rbegin(); f != folders.rend(); ++f) {
            pending.push_back(std::move(*f));
        }
    }
}

}  // namespace velmora
