/*
 * Gives the current user a folder of their own under the system temporary folder and creates files
 * in it that only they can open. The folder is accepted only if it is a real folder owned by the
 * user, and it is closed to others if it is not closed already.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "platform/private_temp.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

[[noreturn]] void fail(const char* what, const fs::path& path, int err) {
    throw fs::filesystem_error(what, path, std::error_code(err, std::generic_category()));
}

std::string random_stem() {
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 random(std::random_device{}());
    std::string stem;
    for (int i = 0; i < 12; ++i) {
        // sizeof counts the closing null, so the minus one keeps it out; each of the 12 characters
        // comes from 36.
        stem += letters[random() % (sizeof(letters) - 1)];
    }
    return stem;
}

}  // namespace

fs::path private_temp_dir() {
    fs::path dir = fs::temp_directory_path() / ("velmora-" + std::to_string(::getuid()));
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        fail("cannot create the private temporary folder", dir, errno);
    }
    struct stat st {};
    // lstat is used, so a link planted under the name fails the folder test below instead of being
    // followed.
    if (::lstat(dir.c_str(), &st) != 0) {
        fail("cannot inspect the private temporary folder", dir, errno);
    }
    // Someone else may have created the name first, in a folder that everybody can write to.
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
        fail("the private temporary folder belongs to someone else", dir, EPERM);
    }
    // 077 covers the group and other bits, and any bit that is set is cleared.
    if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) {
        fail("cannot close the private temporary folder to others", dir, errno);
    }
    return dir;
}

fs::path create_private_temp_file(std::string_view suffix, std::string_view content) {
    fs::path dir = private_temp_dir();
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path file = dir / (random_stem() + std::string(suffix));
        // O_EXCL with O_NOFOLLOW never opens an existing file or link. A taken name is retried
        // with a new stem, up to 100 times.
        int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            fail("cannot create", file, errno);
        }
        std::size_t done = 0;
        while (done < content.size()) {
            ssize_t n = ::write(fd, content.data() + done, content.size() - done);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            // A write that takes nothing counts as a failure, and the half-written file is
            // removed.
            if (n <= 0) {
                int err = errno;
                ::close(fd);
                ::unlink(file.c_str());
                fail("cannot write", file, err);
            }
            done += static_cast<std::size_t>(n);
        }
        if (::close(fd) != 0) {
            int err = errno;
            ::unlink(file.c_str());
            fail("cannot write", file, err);
        }
        return file;
    }
    fail("cannot find a free name", dir, EEXIST);
}

}  // namespace velmora
