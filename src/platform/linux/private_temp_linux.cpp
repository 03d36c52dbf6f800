#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/private_temp.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

[[noreturn]] void fail(const char* what, const fs::path& path, int err) {
    throw fs::filesystem_error(what, path, std::error_code(err, std::generic_category()));
}

}  // namespace

fs::path private_temp_dir() {
    fs::path folder = fs::temp_directory_path() / ("velmora-" + std::to_string(::getuid()));
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        fail("cannot create", folder, errno);
    }
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) {
        fail("cannot inspect", folder, errno);
    }
    if (!S_ISDIR(st.st_mode)) {
        fail("not a private folder", folder, ENOTDIR);
    }
    if (st.st_uid != ::getuid()) {
        fail("owned by another user", folder, EPERM);
    }
    if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
        fail("cannot set mode", folder, errno);
    }
    return folder;
}

}  // namespace velmora
