/*
 * Creates a uniquely named folder under the system temporary folder and removes it, with whatever
 * a test left in it, when the object goes; small helpers read, write and date files for tests.
 */
#include "support/temp_dir.h"

#include <chrono>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace velmora::test {

TempDir::TempDir() {
    std::random_device seed;
    std::mt19937_64 random(seed());
    // Up to 100 random names are tried; create_directory fails on a name that already exists, and
    // only when every try fails is an exception thrown.
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = fs::temp_directory_path() / ("velmora-test-" + std::to_string(random()));
        std::error_code ec;
        if (fs::create_directory(candidate, ec)) {
            // canonical resolves any links in the temporary folder's path, so path() names the
            // real location.
            path_ = fs::canonical(candidate);
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
    remove_tree(path_);
}

void remove_tree(const fs::path& root) {
    std::error_code ec;
    // Folders a test made unreadable must become readable again to be removed.
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code perm_ec;
        // Links are skipped because permissions follows them by default and would change a target
        // outside the tree.
        if (!it->is_symlink(perm_ec)) {
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, perm_ec);
        }
    }
    // Any error stays in ec; whatever still cannot be removed is left behind.
    fs::remove_all(root, ec);
}

fs::path TempDir::write(const fs::path& relative, std::string_view content) const {
    fs::path file = path_ / relative;
    fs::create_directories(file.parent_path());
    write_file(file, content);
    return file;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const fs::path& path, std::string_view content) {
    // trunc drops any earlier content; the check after the write catches both a failed open and a
    // failed write.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

void set_mtime(const fs::path& path, long long seconds) {
    // Example: 86400 becomes the file-clock time one day after the Unix epoch.
    auto when = std::chrono::file_clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(seconds)));
    fs::last_write_time(path, when);
}

}  // namespace velmora::test
