// The cleaner's categories on Windows: their order and paths from LOCALAPPDATA, APPDATA, TEMP and
// SystemRoot (and their fallbacks), one temporary folder however its spelling differs, and the
// browser check through tasklist.
#include <gtest/gtest.h>

#include <cwctype>

#include "category_paths.h"
#include "cleaner_fixture.h"
#include "common/path_text.h"
#include "support/env_guard.h"
#include "support/temp_dir.h"
#include "support/wine_scratch.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

using test::history_of;
using test::listed_order;
using test::names_of;
using test::Paths;

// Upper-cases each wide character on its own, giving a second spelling of the same Windows path.
fs::path upper(const fs::path& path) {
    std::wstring text = path.native();
    for (auto& c : text) {
        c = static_cast<wchar_t>(std::towupper(c));
    }
    return text;
}

// A cleaner that reads the real process environment and home folder, as the program's does.
class CleanerLocationsWindows : public test::DataDirTest {
  protected:
    // The folder names hold non-ASCII characters, so the paths must survive conversion to and from
    // environment text.
    fs::path local_ = root_ / L"Lok\u00E1l";
    fs::path roaming_ = root_ / L"Roaming \u65E5\u672C";
    fs::path windows_ = root_ / L"Windows";
    // The callback ignores every event. Nothing here reads the cleaner's events.
    Cleaner cleaner{[](UiEvent) {}};
};

// Each ScopedEnv sets one real process variable for the length of the test.
TEST_F(CleanerLocationsWindows, SixCategoriesInOrderFromTheEnvironment) {
    test::ScopedEnv local("LOCALAPPDATA", path_to_text(local_));
    test::ScopedEnv roaming("APPDATA", path_to_text(roaming_));
    test::ScopedEnv temp("TEMP", path_to_text(root_ / L"T\u00E9mp"));
    test::ScopedEnv system_root("SystemRoot", path_to_text(windows_));
    fs::path chrome = local_ / L"Google" / L"Chrome" / L"User Data";
    fs::path edge = local_ / L"Microsoft" / L"Edge" / L"User Data";
    fs::path firefox = roaming_ / L"Mozilla" / L"Firefox" / L"Profiles";
    fs::create_directories(chrome / L"Default");
    fs::create_directories(chrome / L"Profile 1");
    // Crashpad sits beside the profiles but is not one, so it is absent from the expected Chrome
    // list.
    fs::create_directories(chrome / L"Crashpad");
    fs::create_directories(edge / L"Default");
    root_.write(firefox.lexically_relative(root_.path()) / L"x1.default-release" / L"places.sqlite", "db");
    // This profile has no places.sqlite, so only x1's database is expected.
    root_.write(firefox.lexically_relative(root_.path()) / L"x2.empty" / L"prefs.js", "prefs");

    auto categories = cleaner.locations();

    ASSERT_EQ(names_of(categories),
              (std::vector<std::string>{"Chrome history", "Edge history", "Firefox history",
                                        "Dokumen terbaru", "Recycle Bin", "File sementara"}));
    EXPECT_EQ(*categories[0].locations, history_of(listed_order(chrome, {"Default", "Profile 1"})));
    EXPECT_EQ(*categories[1].locations, history_of({edge / L"Default"}));
    EXPECT_EQ(*categories[2].locations, Paths{firefox / L"x1.default-release" / L"places.sqlite"});
    EXPECT_EQ(*categories[3].locations, Paths{roaming_ / L"Microsoft" / L"Windows" / L"Recent"});
    // The fifth category is the recycle-bin kind, not a list of folders.
    EXPECT_TRUE(Cleaner::is_recycle_bin(categories[4].locations));
    // The temporary folders are TEMP first, then Temp under SystemRoot.
    EXPECT_EQ(*categories[5].locations, (Paths{root_ / L"T\u00E9mp", windows_ / L"Temp"}));
}

// Unset and empty variables behave alike. LOCALAPPDATA falls back to home/AppData/Local and
// APPDATA to home/AppData/Roaming. TEMP falls back to Temp under the local folder, and SystemRoot
// falls back to C:\Windows.
TEST_F(CleanerLocationsWindows, UnsetOrEmptyVariablesFallBackToTheHomeFolderAndCWindows) {
    for (const std::optional<std::string>& missing :
         {std::optional<std::string>(), std::optional<std::string>("")}) {
        test::ScopedEnv local("LOCALAPPDATA", missing);
        test::ScopedEnv roaming("APPDATA", missing);
        test::ScopedEnv temp("TEMP", missing);
        test::ScopedEnv system_root("SystemRoot", missing);
        fs::path fallback_local = home() / L"AppData" / L"Local";
        fs::create_directories(fallback_local / L"Microsoft" / L"Edge" / L"User Data" / L"Default");

        auto categories = cleaner.locations();

        ASSERT_EQ(categories.size(), 6u);
        EXPECT_EQ(*categories[1].locations,
                  history_of({fallback_local / L"Microsoft" / L"Edge" / L"User Data" / L"Default"}));
        EXPECT_EQ(*categories[3].locations,
                  Paths{home() / L"AppData" / L"Roaming" / L"Microsoft" / L"Windows" / L"Recent"});
        EXPECT_EQ(*categories[5].locations,
                  (Paths{fallback_local / L"Temp", fs::path(L"C:\\Windows\\Temp")}));
    }
}

using CleanerLocationsWindowsFake = test::CleanerTest;

// TEMP names SystemRoot\Temp in three other spellings: upper case, forward slashes with a trailing
// slash, and a path through System32/... Each time only one folder remains, spelled as TEMP gives
// it.
TEST_F(CleanerLocationsWindowsFake, TemporaryFolderOnceWhenTempIsTheSystemFolderInAnotherSpelling) {
    fs::path windows = root_ / L"Windows";
    env_["SystemRoot"] = path_to_text(windows);
    for (const fs::path& temp : {upper(windows / L"Temp"), fs::path(windows.generic_wstring() + L"/temp/"),
                                 windows / L"System32" / L".." / L"TEMP"}) {
        env_["TEMP"] = path_to_text(temp);
        EXPECT_EQ(*category("File sementara").locations, Paths{temp}) << temp;
    }
    // Without SystemRoot the fallback C:\Windows\Temp is used, and a lower-case, forward-slash
    // TEMP still merges with it.
    env_.erase("SystemRoot");
    env_["TEMP"] = "c:/windows/temp";
    EXPECT_EQ(*category("File sementara").locations, Paths{fs::path("c:/windows/temp")});
}

TEST(CleanerUniquePathsWindows, MarkersIgnoreCaseAndTheKindOfSlash) {
    struct Case {
        Paths given, kept;
    };
    const fs::path temp = L"C:\\Windows\\Temp";
    for (const Case& c : std::vector<Case>{
             {{temp, L"c:/windows/TEMP"}, {temp}},
             {{temp, L"C:\\WINDOWS\\temp\\"}, {temp}},
             {{L"c:\\users\\ana\\..\\..\\windows\\temp", temp}, {L"c:\\users\\ana\\..\\..\\windows\\temp"}},
             {{temp, L"D:\\Windows\\Temp"}, {temp, L"D:\\Windows\\Temp"}},
             {{temp, L"C:\\Windows\\Temp2"}, {temp, L"C:\\Windows\\Temp2"}},
         }) {
        EXPECT_EQ(Cleaner::unique_paths(c.given), c.kept) << c.given.front() << " " << c.given.back();
    }
}

// tasklist answers in its place; each call is recorded.
class BrowserRunningWindows : public ::testing::Test {
  protected:
    // Records each call. The exit code is 0 only when the tool started and did not time out, and
    // -1 otherwise.
    ToolRunner answering(const std::string& out, bool started = true, bool timed_out = false) {
        return [this, out, started, timed_out](const ProcessOptions& options) {
            calls_.push_back(options);
            ProcessResult result;
            result.started = started;
            result.timed_out = timed_out;
            result.exit_code = started && !timed_out ? 0 : -1;
            result.out = out;
            return result;
        };
    }
    std::vector<ProcessOptions> calls_;
};

// /FI filters the listing by image name and /NH leaves out the header. The same 10000 ms limit as
// pgrep applies.
TEST_F(BrowserRunningWindows, AsksTasklistForTheBrowsersImageName) {
    struct Case {
        std::string category, argument;
    };
    for (const Case& c : std::vector<Case>{{"Chrome history", "IMAGENAME eq chrome.exe"},
                                           {"Edge history", "IMAGENAME eq msedge.exe"},
                                           {"Firefox history", "IMAGENAME eq firefox.exe"}}) {
        calls_.clear();
        Cleaner::browser_running(c.category, answering(""));
        ASSERT_EQ(calls_.size(), 1u) << c.category;
        EXPECT_EQ(calls_[0].argv, (std::vector<std::string>{"tasklist", "/FI", c.argument, "/NH"}));
        EXPECT_EQ(calls_[0].timeout, std::chrono::milliseconds(10000));
    }
    calls_.clear();
    // Neither category has a browser, so the runner is never called, even though its output would
    // name firefox.exe.
    EXPECT_FALSE(Cleaner::browser_running("File sementara", answering("firefox.exe")));
    EXPECT_FALSE(Cleaner::browser_running("Recycle Bin", answering("firefox.exe")));
    EXPECT_TRUE(calls_.empty()) << "no tool for a category without a browser";
}

// Running means the tool started, stayed within its time limit and printed the image name, in any
// case. Another browser's name, or tasklist's no-match message, means not running.
TEST_F(BrowserRunningWindows, RunningWhenTheOutputNamesTheImageInAnyCase) {
    struct Case {
        const char* name;
        std::string out;
        bool started, timed_out, running;
    };
    for (const Case& c : std::vector<Case>{
             {"listed", "\nfirefox.exe                   4242 Console                    1    312,004 K\n",
              true, false, true},
             {"upper case", "FIREFOX.EXE  4242 Console  1  312,004 K\n", true, false, true},
             {"none running", "INFO: No tasks are running which match the specified criteria.\n", true, false,
              false},
             {"nothing printed", "", true, false, false},
             {"another browser", "chrome.exe  17 Console  1  1,000 K\n", true, false, false},
             {"tool missing", "", false, false, false},
             {"time limit passed", "firefox.exe  4242 Console  1  312,004 K\n", true, true, false},
         }) {
        EXPECT_EQ(Cleaner::browser_running("Firefox history", answering(c.out, c.started, c.timed_out)),
                  c.running)
            << c.name;
    }
}

// Wine's tasklist starts and lists nothing, so no browser counts as running there.
TEST_F(BrowserRunningWindows, WinesOwnTasklistStartsAndAnswersNotRunning) {
    // Only under Wine is the answer known in advance.
    if (!test::running_under_wine()) {
        GTEST_SKIP() << "on Windows a browser may really run";
    }
    ProcessResult seen;
    // The runner hands the options to the real run_process and keeps its result for the checks
    // below.
    bool running = Cleaner::browser_running("Firefox history", [&](const ProcessOptions& options) {
        seen = run_process(options);
        return seen;
    });
    EXPECT_TRUE(seen.started) << seen.error;
    EXPECT_FALSE(seen.timed_out);
    EXPECT_FALSE(running);
}

}  // namespace
}  // namespace velmora
