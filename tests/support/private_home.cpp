#include "support/private_home.h"

#ifndef _WIN32
#include <cstdlib>
#include <string>

#include "support/temp_dir.h"
#endif

namespace fs = std::filesystem;

namespace velmora::test {

#ifdef _WIN32
PrivateHome::PrivateHome() = default;
PrivateHome::~PrivateHome() = default;
bool PrivateHome::made() const {
    return true;
}
#else
PrivateHome::PrivateHome() {
    std::string pattern = (fs::temp_directory_path() / "velmora-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        return;
    }
    root_ = pattern;
    fs::path home = root_ / "home";
    // The temporary folder is the root itself: paths of sockets inside it must stay short.
    for (const fs::path& folder : {home, root_ / "run"}) {
        fs::create_directories(folder);
    }
    // As under the system's /tmp: users a test runs something as (nobody, a daemon's account) may
    // pass through to the test's folders and make their own temporary files.
    fs::permissions(root_, fs::perms::all | fs::perms::sticky_bit);
    fs::permissions(root_ / "run", fs::perms::owner_all);
    ::setenv("HOME", home.c_str(), 1);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
        ::unsetenv(name);
    }
    ::setenv("XDG_RUNTIME_DIR", (root_ / "run").c_str(), 1);
    ::setenv("TMPDIR", root_.c_str(), 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (root_ / "run/no-bus").string()).c_str(), 1);
}

PrivateHome::~PrivateHome() {
    if (!root_.empty()) {
        remove_tree(root_);
    }
}

bool PrivateHome::made() const {
    return !root_.empty();
}
#endif

}  // namespace velmora::test
