#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/folder_listing.h"
#include "platform/walk_rule.h"

namespace fs = std::filesystem;

namespace velmora::folder_listing {

static_assert(posix_type::folder == S_IFDIR && posix_type::regular == S_IFREG &&
              posix_type::symlink == S_IFLNK && posix_type::mask == S_IFMT && posix_type::fifo == S_IFIFO &&
              posix_type::socket == S_IFSOCK && posix_type::character_device == S_IFCHR &&
              posix_type::block_device == S_IFBLK);

namespace {

bool is_dot_entry(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

std::int64_t mtime_of(const struct stat& st) {
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

}  // namespace

OpenFolder OpenFolder::open_root(const fs::path& root) {
    return OpenFolder(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

OpenFolder OpenFolder::open_sub(NativeName name, const fs::path&) const {
    // The name is followed by a null character in the listing it comes from.
    return OpenFolder(::openat(handle_, name.data(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

OpenFolder& OpenFolder::operator=(OpenFolder&& other) noexcept {
    if (this != &other) {
        if (handle_ >= 0) {
            ::close(handle_);
        }
        handle_ = other.handle_;
        other.handle_ = -1;
    }
    return *this;
}

OpenFolder::~OpenFolder() {
    if (handle_ >= 0) {
        ::close(handle_);
    }
}

// One readdir per entry, and one fstatat relative to the open folder only where the listing's type
// is not enough: the shield lists whole trees every two seconds, so this is as lean as find(1).
void OpenFolder::list(const fs::path&, const FolderWalkOptions& options, Listing& out) const {
    // The listing gets a descriptor of its own; this one stays open for opening sub-folders.
    int listing_fd = ::fcntl(handle_, F_DUPFD_CLOEXEC, 0);
    if (listing_fd < 0) {
        return;
    }
    DIR* dir = ::fdopendir(listing_fd);
    if (dir == nullptr) {
        ::close(listing_fd);
        return;
    }
    const bool folders = options.depth == WalkDepth::whole_tree;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (is_dot_entry(name)) {
            continue;
        }
        struct stat st {};
        bool examined = false;
        std::uint32_t type = DTTOIF(entry->d_type);
        if (entry->d_type == DT_UNKNOWN) {
            if (::fstatat(handle_, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                continue;
            }
            examined = true;
            type = st.st_mode;
        }
        switch (walk_step(ListedEntry::posix(type))) {
            case WalkStep::enter:
                if (folders) {
                    out.add_folder(name);
                }
                break;
            case WalkStep::file:
                if (options.file_states && !examined) {
                    // Examined now: a file swapped for something else since it was listed is left out.
                    if (::fstatat(handle_, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) {
                        break;
                    }
                }
                out.add_file(name, static_cast<std::uintmax_t>(st.st_size), mtime_of(st));
                break;
            case WalkStep::file_link:
                if (options.include_file_links && ::fstatat(handle_, name, &st, 0) == 0 &&
                    S_ISREG(st.st_mode)) {
                    out.add_file(name, static_cast<std::uintmax_t>(st.st_size), mtime_of(st));
                }
                break;
            case WalkStep::pass_over:
                break;
        }
    }
    ::closedir(dir);
}

}  // namespace velmora::folder_listing
