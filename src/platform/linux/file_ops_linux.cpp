/*
 * Replaces, copies and moves files so that a reader sees either the old content or the new, never
 * a part of it. New content goes to a hidden sibling in the same folder, is flushed, and is
 * renamed over the target, and then the folder is flushed so the new name survives a crash. A move
 * that must not overwrite uses a no-replace rename. A move across file systems copies instead and
 * deletes the source only after the copy is complete.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "platform/file_ops.h"
#include "platform/replaced_file.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

[[noreturn]] void fail(const char* what, const fs::path& path, int err) {
    throw fs::filesystem_error(what, path, std::error_code(err, std::generic_category()));
}

// A hidden name next to `path`, so the final rename stays on one file system. For notes.txt in
// process 4021 the first call gives .notes.txt.tmp4021-0; the pid keeps processes apart and the
// counter keeps threads and calls apart.
fs::path temporary_sibling(const fs::path& path) {
    static std::atomic<unsigned> counter{0};
    std::string name = "." + path.filename().native() + ".tmp" + std::to_string(::getpid()) + "-" +
                       std::to_string(counter.fetch_add(1));
    return path.parent_path() / name;
}

// Loops because write may take only part of the buffer. An interrupted write is retried, and any
// other error throws with `path`.
void write_all(int fd, std::string_view content, const fs::path& path) {
    std::size_t done = 0;
    while (done < content.size()) {
        ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("cannot write", path, errno);
        }
        done += static_cast<std::size_t>(n);
    }
}

// Flushing the folder puts a rename in it on disk. An empty parent means the current folder, and a
// failure here is ignored.
void sync_folder(const fs::path& folder) {
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Renames without ever replacing an existing `to`; 0 or the error number. Where the file system
// does not know RENAME_NOREPLACE (NFS, many FUSE file systems answer EINVAL), a file gets its new
// name with link() and then loses the old one, and a folder is renamed onto an empty folder made
// for it: link() and mkdir() never replace anything either.
int rename_no_replace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    // Only a file system that does not know the flag falls through. EEXIST and every other error
    // is returned as it is.
    if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
    struct stat st {};
    if (::lstat(from.c_str(), &st) != 0) {
        return errno;
    }
    if (S_ISDIR(st.st_mode)) {
        // mkdir fails with EEXIST when `to` exists. The rename then replaces only the empty
        // placeholder, which is removed again if the rename fails.
        if (::mkdir(to.c_str(), 0700) != 0) {
            return errno;
        }
        if (::rename(from.c_str(), to.c_str()) != 0) {
            int err = errno;
            ::rmdir(to.c_str());
            return err;
        }
        return 0;
    }
    if (::link(from.c_str(), to.c_str()) != 0) {
        return errno;
    }
    // If the old name cannot be dropped, the new one goes, so the file keeps only one name.
    if (::unlink(from.c_str()) != 0) {
        int err = errno;
        ::unlink(to.c_str());
        return err;
    }
    return 0;
}

// Copies a regular file to a fresh temporary sibling of `to`, then renames it into place.
void copy_file_into_place(const fs::path& from, const fs::path& to, bool replace) {
    fs::path tmp = temporary_sibling(to);
    std::error_code ec;
    fs::copy_file(from, tmp, fs::copy_options::none, ec);
    if (ec) {
        fs::remove(tmp);
        throw fs::filesystem_error("cannot copy", from, to, ec);
    }
    // Keep the times of the original (copy_file does not).
    struct stat st {};
    if (::stat(from.c_str(), &st) == 0) {
        timespec times[2] = {st.st_atim, st.st_mtim};
        ::utimensat(AT_FDCWD, tmp.c_str(), times, 0);
    }
    int err = replace ? (::rename(tmp.c_str(), to.c_str()) == 0 ? 0 : errno) : rename_no_replace(tmp, to);
    if (err != 0) {
        ::unlink(tmp.c_str());
        fail("cannot move", to, err);
    }
}

// A link is copied as a link, not followed, and a folder takes the source folder's attributes and
// is filled recursively. Anything else is copied without replacing, so an existing entry at the
// target fails the copy.
void copy_tree(const fs::path& from, const fs::path& to) {
    if (fs::is_symlink(fs::symlink_status(from))) {
        fs::copy_symlink(from, to);
    } else if (fs::is_directory(fs::symlink_status(from))) {
        fs::create_directory(to, from);
        for (const auto& entry : fs::directory_iterator(from)) {
            copy_tree(entry.path(), to / entry.path().filename());
        }
    } else {
        copy_file_into_place(from, to, false);
    }
}

}  // namespace

void write_file_atomic(const fs::path& destination, std::string_view content, std::optional<unsigned> mode) {
    ReplacedFile target = file_to_replace(destination);
    const fs::path& path = target.path;
    // With no mode given the target's mode is kept. If neither exists, open uses 0666 less the
    // umask and no fchmod follows.
    if (!mode) {
        mode = target.mode;
    }
    fs::path tmp = temporary_sibling(path);
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode ? *mode : 0666);
    if (fd < 0) {
        fail("cannot create", tmp, errno);
    }
    try {
        // open applies the umask to the mode; fchmod sets it exactly.
        if (mode && ::fchmod(fd, *mode) != 0) {
            fail("cannot set mode", tmp, errno);
        }
        write_all(fd, content, tmp);
        // Flushed before the rename, so after a crash the name never points at incomplete content.
        if (::fsync(fd) != 0) {
            fail("cannot write", tmp, errno);
        }
    } catch (...) {
        ::close(fd);
        ::unlink(tmp.c_str());
        throw;
    }
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        fail("cannot write", tmp, err);
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        fail("cannot replace", path, err);
    }
    sync_folder(path.parent_path());
}

// Creates an empty file under a new name in the folder of `path`, and the caller owns it. A taken
// name is skipped for the next number, and any other error throws.
fs::path create_temporary_sibling(const fs::path& path) {
    static std::atomic<unsigned> counter{0};
    for (;;) {
        fs::path tmp = path.parent_path() / (".velmora-" + std::to_string(::getpid()) + "-" +
                                             std::to_string(counter.fetch_add(1)) + ".tmp");
        int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return tmp;
        }
        if (errno != EEXIST) {
            fail("cannot create", tmp, errno);
        }
    }
}

void replace_file(const fs::path& from, const fs::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) {
        fail("cannot replace", to, errno);
    }
    sync_folder(to.parent_path());
}

void move_path(const fs::path& from, const fs::path& to, bool replace) {
    int err = replace ? (::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno) : rename_no_replace(from, to);
    if (err == 0) {
        return;
    }
    // EXDEV means the paths are on different file systems, where rename cannot work. Every other
    // error throws here.
    if (err != EXDEV) {
        throw fs::filesystem_error("cannot move", from, to, std::error_code(err, std::generic_category()));
    }
    // Another volume: copy, and delete the source only once the copy is complete.
    struct stat st {};
    if (::lstat(from.c_str(), &st) != 0) {
        fail("cannot move", from, errno);
    }
    if (S_ISREG(st.st_mode)) {
        copy_file_into_place(from, to, replace);
        std::error_code remove_ec;
        // A source that is already gone counts as moved; only a real error undoes the copy.
        if (!fs::remove(from, remove_ec) && remove_ec) {
            // The source stays, so the copy goes: a failed move must not leave the file twice.
            std::error_code ignore;
            fs::remove(to, ignore);
            throw fs::filesystem_error("cannot move", from, to, remove_ec);
        }
        return;
    }
    // Checked up front because copy_tree does not refuse a folder that already exists.
    if (!replace && fs::exists(fs::symlink_status(to))) {
        fail("cannot move", to, EEXIST);
    }
    try {
        copy_tree(from, to);
    } catch (...) {
        std::error_code ignore;
        fs::remove_all(to, ignore);
        throw;
    }
    fs::remove_all(from);
}

bool is_link_or_junction(const fs::path& path) {
    struct stat st {};
    // lstat does not follow the link, and a missing path is no link.
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::optional<FileIdentity> file_identity(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return std::nullopt;
    }
    // Device and inode come from stat, which follows links, so two paths with equal values name
    // the same file.
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev), 0, static_cast<std::uint64_t>(st.st_ino)};
}

bool is_access_denied(const std::error_code& ec) {
    return ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted;
}

}  // namespace velmora
