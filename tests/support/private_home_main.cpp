// The main of every test program. On Linux each test process gets folders of its own, made here
// and removed at the end: HOME, XDG_RUNTIME_DIR and TMPDIR point into them, the other XDG folders
// are left to their defaults inside that HOME, and the session bus address names a bus that is not
// there, so that no test and no child of one reaches the developer's home, desktop bus or keyring.
// A test that wants a bus starts one (support/session_bus.h).

#include <gtest/gtest.h>

#ifndef _WIN32
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

class PrivateHome {
  public:
    PrivateHome() {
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
        // As under the system's /tmp: users a test runs something as (nobody, a daemon's account)
        // may pass through to the test's folders and make their own temporary files.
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
    ~PrivateHome() {
        if (root_.empty()) {
            return;
        }
        velmora::test::remove_tree(root_);
    }
    bool made() const { return !root_.empty(); }

  private:
    fs::path root_;
};

}  // namespace
#endif

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
#ifndef _WIN32
    PrivateHome home;
    if (!home.made()) {
        std::fprintf(stderr, "cannot make the private folders of this test process\n");
        return 1;
    }
#endif
    return RUN_ALL_TESTS();
}
