// What every test process runs in: a home, runtime and temporary folder of its own (the test main),
// and a keyring that keeps its files in the folder of its bus, never in a HOME of the developer's.

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include "platform/process.h"
#include "support/env_guard.h"
#include "support/session_bus.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

// Also false when the folder does not exist, so a missing marker home fails the check too.
bool is_empty_folder(const fs::path& folder) {
    return fs::is_directory(folder) && fs::is_empty(folder);
}

TEST(TestEnvironment, HomeRuntimeAndTemporaryFolderAreThisProcesssOwnAndChildrenSeeThem) {
    ProcessOptions options;
    // The shell's ${VAR-unset} prints "unset" only when the variable is unset, not when it is
    // empty, so the fourth line is exactly "unsetunsetunset" only if all three are unset.
    options.argv = {"sh", "-c",
                    "printf '%s\\n' \"$HOME\" \"$XDG_RUNTIME_DIR\" \"$TMPDIR\" "
                    "\"${XDG_DATA_HOME-unset}${XDG_CONFIG_HOME-unset}${XDG_CACHE_HOME-unset}\" "
                    "\"$DBUS_SESSION_BUS_ADDRESS\""};
    ProcessResult r = run_process(options);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::istringstream lines(r.out);
    std::string home, runtime, temp, xdg, bus;
    std::getline(lines, home);
    std::getline(lines, runtime);
    std::getline(lines, temp);
    std::getline(lines, xdg);
    std::getline(lines, bus);
    const passwd* pw = ::getpwuid(::getuid());
    ASSERT_TRUE(pw);
    // The child's HOME must not be the account's real home folder.
    EXPECT_NE(fs::path(home), fs::path(pw->pw_dir));
    fs::path own = fs::path(home).parent_path();
    EXPECT_EQ(own.filename().string().rfind("velmora-", 0), 0u) << home;
    EXPECT_EQ(fs::path(runtime).parent_path(), own);
    EXPECT_EQ(fs::path(temp), own);
    EXPECT_EQ(fs::temp_directory_path(), fs::path(temp));
    // The runtime folder is owner-only (0700), and the temporary folder is world-writable with the
    // sticky bit, as /tmp is.
    EXPECT_EQ(fs::status(runtime).permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(temp).permissions(), fs::perms::all | fs::perms::sticky_bit) << "as /tmp";
    EXPECT_EQ(xdg, "unsetunsetunset") << "the XDG folders follow HOME";
    // The default bus address names a socket that does not exist, so no test reaches a real
    // session bus by accident.
    EXPECT_EQ(bus, "unix:path=" + (fs::path(runtime) / "no-bus").string());
    EXPECT_FALSE(fs::exists(fs::path(runtime) / "no-bus"));
}

TEST(TestEnvironment, TheKeyringKeepsItsFilesInTheFolderOfItsBus) {
    TempDir root;
    fs::create_directories(root / "marker-home");
    ScopedEnv home("HOME", (root / "marker-home").string());
    // HOME points at an empty marker folder and XDG_DATA_HOME is removed, so a keyring that
    // followed them would write into the marker folder.
    ScopedEnv data("XDG_DATA_HOME", std::nullopt);
    {
        SessionBus bus(root / "bus", SessionBus::Keyring::unlocked);
        // The keyring file appears under the bus folder's own home; up to 60 seconds are allowed
        // for the service to start.
        EXPECT_TRUE(
            wait_until([&] { return fs::exists(root / "bus/home/.local/share/keyrings/login.keyring"); },
                       std::chrono::seconds(60)));
    }
    // Checked after the bus's scope ends, so the keyring has stopped before the marker folder is
    // checked.
    EXPECT_TRUE(is_empty_folder(root / "marker-home")) << "the keyring wrote into the test's HOME";
}

}  // namespace
}  // namespace velmora::test
