/*
 * Finds the real target of a file about to be replaced by following its links one by one, then
 * refuses a read-only target and records an existing target's mode so that the replacement can
 * keep it.
 */
#include "platform/replaced_file.h"

#include <cerrno>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace velmora {
namespace {

constexpr int MAX_LINKS = 40;  // as the kernel allows before ELOOP

bool read_only(const fs::path& path, fs::perms perms) {
    constexpr fs::perms writable = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    // No write bit for anyone means read-only at once; otherwise the access check decides, and any
    // error other than EACCES does not count as read-only.
    if ((perms & writable) == fs::perms::none) {
        return true;
    }
#ifndef _WIN32
    // With the effective ids: the rights the rename and the write will have.
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES;
#else
    (void)path;
    return false;
#endif
}

}  // namespace

ReplacedFile file_to_replace(const fs::path& path) {
    fs::path file = path;
    for (int links = 0; fs::is_symlink(fs::symlink_status(file)); ++links) {
        if (links == MAX_LINKS) {
            throw fs::filesystem_error("cannot replace", path,
                                       std::make_error_code(std::errc::too_many_symbolic_link_levels));
        }
        fs::path target = fs::read_symlink(file);
        // A relative link target is taken from the link's own folder: a link /a/b naming "c/d"
        // leads to /a/c/d.
        file = target.is_absolute() ? target : file.parent_path() / target;
    }
    ReplacedFile result{file.lexically_normal(), std::nullopt};
    std::error_code ec;
    fs::file_status status = fs::status(result.path, ec);
    // A dangling last link or a missing file means a new file with no mode; a status error is
    // treated the same way.
    if (ec || !fs::exists(status)) {
        return result;
    }
    if (read_only(result.path, status.permissions())) {
        throw fs::filesystem_error("the file is read-only", path,
                                   std::make_error_code(std::errc::permission_denied));
    }
    // Only the permission bits are kept, e.g. 0644 for rw-r--r--.
    result.mode = static_cast<unsigned>(status.permissions() & fs::perms::mask);
    return result;
}

}  // namespace velmora
