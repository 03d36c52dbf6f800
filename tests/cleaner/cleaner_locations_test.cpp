/*
 * Checks the Linux cleanup categories and the paths each one holds. A fixture supplies its own
 * home folder and a map standing in for the environment. The tests also cover the static helpers
 * those lists rest on: Chromium profile folders, Firefox places databases, the merging of paths
 * that name one folder, the protected file names, and the browser check through pgrep. Each test
 * builds folders under root_ and compares them with a fresh call, so folders or variables changed
 * between calls change the next answer.
 */
#include <gtest/gtest.h>

#include "browser_process.h"
#include "category_paths.h"
#include "cleaner_fixture.h"
#include "common/path_text.h"
#include "support/env_guard.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

using test::history_of;
using test::listed_order;
using test::names_of;
using test::Paths;

using CleanerLocations = test::CleanerTest;

#ifndef _WIN32

// The home folder holds no browser folders, yet the three browser categories are still listed,
// each with an empty path list. The last three categories come from fixed places under share() and
// cache().
TEST_F(CleanerLocations, LinuxCategoriesInOrderEvenWithoutAnyBrowser) {
    auto categories = cleaner.locations();
    EXPECT_EQ(names_of(categories),
              (std::vector<std::string>{"Chrome history", "Edge history", "Firefox history",
                                        "Dokumen terbaru", "Sampah", "File sementara"}));
    for (const auto& c : categories) {
        // ASSERT ends the test here if any category is the recycle-bin kind, before the
        // dereferences below.
        ASSERT_FALSE(Cleaner::is_recycle_bin(c.locations)) << c.name;
    }
    EXPECT_EQ(*categories[0].locations, Paths{});
    EXPECT_EQ(*categories[1].locations, Paths{});
    EXPECT_EQ(*categories[2].locations, Paths{});
    EXPECT_EQ(*categories[3].locations, Paths{share() / "recently-used.xbel"});
    EXPECT_EQ(*categories[4].locations, Paths{share() / "Trash" / "files"});
    EXPECT_EQ(*categories[5].locations, Paths{cache() / "velmora-temp"});
}

TEST_F(CleanerLocations, ConfigAndCacheFolderFromTheEnvironmentUnlessUnsetOrEmpty) {
    // The cases are: both variables unset, both set to an empty string, and both set. An empty
    // value falls back to the home folder just as an unset one does.
    struct Case {
        std::optional<std::string> config, cache;
        fs::path expected_config, expected_cache;
    };
    fs::path elsewhere = root_ / "elsewhere";
    for (const Case& c : std::vector<Case>{
             {std::nullopt, std::nullopt, config(), cache()},
             {"", "", config(), cache()},
             {(elsewhere / "cfg").string(), (elsewhere / "cch").string(), elsewhere / "cfg",
              elsewhere / "cch"},
         }) {
        // Cleared on each pass so the variables of an earlier case do not carry over.
        env_.clear();
        if (c.config) {
            env_["XDG_CONFIG_HOME"] = *c.config;
        }
        if (c.cache) {
            env_["XDG_CACHE_HOME"] = *c.cache;
        }
        // The Edge category lists only profiles that exist, so one is made under the folder this
        // case expects.
        fs::create_directories(c.expected_config / "microsoft-edge" / "Default");
        EXPECT_EQ(*category("Edge history").locations,
                  history_of({c.expected_config / "microsoft-edge" / "Default"}));
        EXPECT_EQ(*category("File sementara").locations, Paths{c.expected_cache / "velmora-temp"});
        // Removed so the next case starts without this case's profile.
        fs::remove_all(c.expected_config / "microsoft-edge");
    }
}

// Both Chrome and Chromium profiles go into the one "Chrome history" category, Chrome's first.
TEST_F(CleanerLocations, ChromeHistoryHoldsChromeProfilesThenChromiumProfiles) {
    fs::create_directories(config() / "google-chrome" / "Default");
    fs::create_directories(config() / "google-chrome" / "Profile 1");
    fs::create_directories(config() / "chromium" / "Default");
    Paths chrome = listed_order(config() / "google-chrome", {"Default", "Profile 1"});
    Paths expected = history_of(chrome);
    Paths chromium = history_of({config() / "chromium" / "Default"});
    expected.insert(expected.end(), chromium.begin(), chromium.end());
    EXPECT_EQ(*category("Chrome history").locations, expected);
}

// Only a profile folder holding a regular file named places.sqlite counts, hidden folders
// included. A profile without that file, loose files and a folder named places.sqlite are all left
// out.
TEST_F(CleanerLocations, FirefoxHistoryIsEveryProfilesPlacesDatabase) {
    fs::path profiles = home() / ".mozilla" / "firefox";
    root_.write(profiles.lexically_relative(root_.path()) / "abc.default-release" / "places.sqlite", "db");
    root_.write(profiles.lexically_relative(root_.path()) / ".hidden.profile" / "places.sqlite", "db");
    root_.write(profiles.lexically_relative(root_.path()) / "no-history" / "prefs.js", "prefs");
    root_.write(profiles.lexically_relative(root_.path()) / "profiles.ini", "[General]");
    fs::create_directories(profiles / "folder-named" / "places.sqlite");  // not a file

    Paths expected;
    // The expected list is built by listing the folder itself, so it follows the listing order
    // rather than a fixed order.
    for (const auto& entry : fs::directory_iterator(profiles)) {
        if (entry.path().filename() == "abc.default-release" ||
            entry.path().filename() == ".hidden.profile") {
            expected.push_back(entry.path() / "places.sqlite");
        }
    }
    EXPECT_EQ(*category("Firefox history").locations, expected);
    // A profiles folder that does not exist gives an empty list rather than an error.
    EXPECT_EQ(Cleaner::firefox_history_paths(root_ / "missing"), Paths{});
}

// Firefox keeps its profiles in ~/.mozilla/firefox, or in the configuration folder when that did
// not exist at its first start; every profile counts once, whichever way it is reached.
TEST_F(CleanerLocations, FirefoxProfilesInTheHomeAndInTheConfigurationFolderEachOnce) {
    const fs::path classic = home() / ".mozilla" / "firefox";
    const fs::path configured = root_ / "xdg-config" / "mozilla" / "firefox";
    struct Layout {
        const char* name;
        bool in_home;
        bool in_config;
        bool config_from_env;
        bool home_links_to_config;
    };
    // Five layouts: home only, configuration folder only (in its default place or from
    // XDG_CONFIG_HOME), both, and a home folder that is a link to the configuration folder.
    for (const Layout& layout :
         {Layout{"home only", true, false, false, false},
          Layout{"configuration folder only, default place", false, true, false, false},
          Layout{"configuration folder only, from XDG_CONFIG_HOME", false, true, true, false},
          Layout{"both", true, true, true, false},
          Layout{"home folder a link to the configuration folder", false, true, true, true}}) {
        SCOPED_TRACE(layout.name);
        // Every layout starts from empty folders and an empty environment, so nothing from the
        // previous layout is found.
        fs::remove_all(home() / ".mozilla");
        fs::remove_all(home() / ".config");
        fs::remove_all(root_ / "xdg-config");
        env_.clear();
        fs::path config_profiles = configured;
        if (layout.config_from_env) {
            env_["XDG_CONFIG_HOME"] = (root_ / "xdg-config").string();
        } else {
            // Without XDG_CONFIG_HOME the configuration folder is home()/.config.
            config_profiles = home() / ".config" / "mozilla" / "firefox";
        }
        // Where both places hold profiles, those in the home folder come first.
        Paths expected;
        if (layout.in_home) {
            fs::create_directories(classic / "home.default");
            test::write_file(classic / "home.default" / "places.sqlite", "db");
            expected.push_back(classic / "home.default" / "places.sqlite");
        }
        if (layout.in_config) {
            fs::create_directories(config_profiles / "config.default-release");
            test::write_file(config_profiles / "config.default-release" / "places.sqlite", "db");
        }
        if (layout.home_links_to_config) {
            fs::create_directories(home() / ".mozilla");
            // Here ~/.mozilla/firefox and the configuration folder lead to the same profile. It is
            // expected once, under the home folder's spelling.
            fs::create_directory_symlink(config_profiles, classic);
            expected.push_back(classic / "config.default-release" / "places.sqlite");
        } else if (layout.in_config) {
            expected.push_back(config_profiles / "config.default-release" / "places.sqlite");
        }
        EXPECT_EQ(*category("Firefox history").locations, expected);
    }
}

// What pgrep is asked and how its answer is read, without starting it.
TEST(CleanerBrowserRunningAnswer, PgrepGetsTheExactProcessNameAndTenSeconds) {
    // Records every set of options the cleaner passes, and never starts a process.
    std::vector<ProcessOptions> calls;
    // Each runner it returns captures calls by reference and answers with the given started,
    // exit-code and timed-out values.
    auto answering = [&](bool started, int exit_code, bool timed_out) -> ToolRunner {
        return [&calls, started, exit_code, timed_out](const ProcessOptions& options) {
            calls.push_back(options);
            ProcessResult result;
            result.started = started;
            result.exit_code = exit_code;
            result.timed_out = timed_out;
            return result;
        };
    };
    // Each browser category maps to one process name, and -x makes pgrep match that name exactly.
    for (const auto& [category, process] : std::vector<std::pair<std::string, std::string>>{
             {"Chrome history", "chrome"}, {"Edge history", "msedge"}, {"Firefox history", "firefox"}}) {
        calls.clear();
        EXPECT_TRUE(Cleaner::browser_running(category, answering(true, 0, false))) << category;
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].argv, (std::vector<std::string>{"pgrep", "-x", process}));
        EXPECT_EQ(calls[0].timeout, std::chrono::milliseconds(10000));
    }
    // A browser counts as running only when pgrep started, exited with 0 and did not time out.
    // Exit code 1 is pgrep's answer when nothing matched.
    EXPECT_FALSE(Cleaner::browser_running("Firefox history", answering(true, 1, false))) << "none running";
    EXPECT_FALSE(Cleaner::browser_running("Firefox history", answering(false, -1, false))) << "no pgrep";
    EXPECT_FALSE(Cleaner::browser_running("Firefox history", answering(true, 0, true)))
        << "time limit passed";
    calls.clear();
    // A category with no browser answers false without calling the runner at all.
    EXPECT_FALSE(Cleaner::browser_running("File sementara", answering(true, 0, false)));
    EXPECT_TRUE(calls.empty()) << "no tool for a category without a browser";
}

#endif  // !_WIN32

// Accepted: Default, Guest Profile, System Profile, and "Profile " followed by a number. Rejected:
// a bare "Profile", lower-case "default", Crashpad, a file named like a profile, and Local State.
TEST_F(CleanerLocations, ChromiumProfilesAreTheProfileFoldersOnly) {
    fs::path user_data = root_ / "User Data";
    for (const char* name : {"Default", "Profile 2", "Guest Profile", "System Profile", "Profile", "Crashpad",
                             "default", "Profile 10"}) {
        fs::create_directories(user_data / name);
    }
    root_.write("User Data/Profile 3", "a file, not a folder");
    root_.write("User Data/Local State", "{}");

    Paths expected =
        listed_order(user_data, {"Default", "Profile 2", "Guest Profile", "System Profile", "Profile 10"});
    EXPECT_EQ(Cleaner::chromium_profiles(user_data), expected);
    EXPECT_EQ(Cleaner::browser_history_paths(user_data), history_of(expected));
    // 45 paths for five profiles means nine history paths per profile.
    EXPECT_EQ(Cleaner::browser_history_paths(user_data).size(), 45u);
    // A missing user-data folder gives no profiles rather than an error.
    EXPECT_EQ(Cleaner::chromium_profiles(root_ / "no such folder"), Paths{});
}

#ifndef _WIN32
// A profile folder that is a link counts, and it is listed under the link's path, not the
// target's.
TEST_F(CleanerLocations, AProfileReachedThroughALinkCounts) {
    fs::path user_data = root_ / "User Data";
    fs::create_directories(root_ / "real-profile");
    fs::create_directories(user_data);
    fs::create_directory_symlink(root_ / "real-profile", user_data / "Default");
    EXPECT_EQ(Cleaner::chromium_profiles(user_data), Paths{user_data / "Default"});
}
#endif

// a_again, a_slash and a_dot each spell a. Only the first spelling met survives, and the repeated
// b is dropped as well.
TEST(CleanerUniquePaths, LaterSpellingsOfOneFolderAreDropped) {
    test::TempDir dir;
    fs::path a = dir / "a";
    fs::path b = dir / "b";
    fs::path a_again = dir / "b" / ".." / "a";
    fs::path a_slash = dir / "a" / "";
    fs::path a_dot = dir / "." / "a";
    EXPECT_EQ(Cleaner::unique_paths({a, b, a_again, a_slash, a_dot, b}), (Paths{a, b}));
    EXPECT_EQ(Cleaner::unique_paths({a_again, a}), Paths{a_again}) << "the caller's first spelling is kept";
    EXPECT_EQ(Cleaner::unique_paths({}), Paths{});

    fs::path relative = fs::path("some") / "folder";
    // A relative path matches its absolute form under the current folder, and the relative
    // spelling, met first, is kept.
    EXPECT_EQ(Cleaner::unique_paths({relative, fs::current_path() / "some" / "folder"}), Paths{relative});
#ifndef _WIN32
    // Names that differ only in case stay apart on Linux.
    EXPECT_EQ(Cleaner::unique_paths({dir / "Temp", dir / "temp"}), (Paths{dir / "Temp", dir / "temp"}))
        << "Linux names differ by case";
#endif
}

// Only the last component of the path is compared, and it must equal a protected name as a whole.
// Case does not matter, as LOGINS.JSON shows. Suffixes such as -wal or .bak and a protected parent
// folder do not make a name protected.
TEST(CleanerProtected, OnlyTheLastNameCountsAndOnlyWhole) {
    struct Case {
        fs::path path;
        bool is_protected;
    };
    for (const Case& c : std::vector<Case>{
             {"Cookies", true},
             {fs::path("any") / "folder" / "Cookies", true},
             {fs::path("x") / "Login Data For Account-journal", true},
             {"LOGINS.JSON", true},
             {"key4.db", true},
             {"Bookmarks.bak", true},
             {"Secure Preferences", true},
             {fs::path("Default") / "Preferences", true},
             {"Web Data-journal", true},
             // The other names, as the browsers spell them.
             {"key3.db", true},
             {"cert9.db", true},
             {"Web Data", true},
             {"Login Data", true},
             {"Login Data-journal", true},
             {"Login Data For Account", true},
             {"Local State", true},
             {"Cookies-journal", true},
             {"Bookmarks", true},
             {"cookies.sqlite", true},
             {"formhistory.sqlite", true},
             {"logins-backup.json", true},
             {"cookies.sqlite-wal", false},
             {"cookies.sqlite.bak", false},
             {fs::path("Cookies") / "History", false},
             {"History", false},
             {"places.sqlite", false},
             {"my cookies", false},
         }) {
        EXPECT_EQ(Cleaner::is_protected(c.path), c.is_protected) << c.path;
    }
    // The rows marked true name twenty different entries, so this size check means every protected
    // name appears in the table.
    EXPECT_EQ(Cleaner::PROTECTED_FILES.size(), 20u);
}

#ifndef _WIN32

class CleanerBrowserRunning : public test::CleanerTest {};

// The key is the category name without its last word: "Firefox history" gives "Firefox". "Firefox
// history extra" gives "Firefox history", which is no browser.
TEST_F(CleanerBrowserRunning, AskedByTheBrowserKeyOfTheCategory) {
    test::BrowserProcess firefox(root_ / "bin", "firefox");
    EXPECT_TRUE(Cleaner::browser_running("Firefox history"));
    EXPECT_TRUE(Cleaner::browser_running("Firefox")) << "a name without a blank is its own key";
    EXPECT_FALSE(Cleaner::browser_running("File sementara"));
    EXPECT_FALSE(Cleaner::browser_running("Firefox history extra")) << "the key is all but the last word";
}

// The Chrome category asks for the process named chrome.
TEST_F(CleanerBrowserRunning, ChromeIsAskedForAsChromeAlsoForChromium) {
    test::BrowserProcess chrome(root_ / "bin", "chrome");
    EXPECT_TRUE(Cleaner::browser_running("Chrome history"));
}

TEST_F(CleanerBrowserRunning, FalseWhenTheToolIsMissing) {
    test::BrowserProcess firefox(root_ / "bin", "firefox");
    fs::create_directories(root_ / "no-tools");
    // PATH points at an empty folder, so pgrep cannot be found. The answer is false rather than an
    // error.
    test::ScopedEnv no_tools("PATH", (root_ / "no-tools").string());
    EXPECT_FALSE(Cleaner::browser_running("Firefox history"));
}

#endif  // !_WIN32

}  // namespace
}  // namespace velmora
