// Finding a browser on Windows, in the registry of the scratch Wine prefix: App Paths of the current
// user, then of the machine, then the search path, then the install folders below the three roots.
#include <windows.h>

#include <gtest/gtest.h>

#include "browser/browser_program.h"
#include "common/path_text.h"
#include "support/env_guard.h"
#include "support/temp_dir.h"
#include "support/wine_scratch.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

// Each browser's key sits below this subkey in both the user's and the machine's hive.
const wchar_t* const APP_PATHS = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
const wchar_t* const EXECUTABLES[] = {L"chrome.exe", L"msedge.exe", L"firefox.exe"};

// The path becomes the key's unnamed default value, and its size counts the terminating wide null.
// A failed ASSERT_EQ returns from this helper only, not from the test.
void register_app_path(HKEY hive, const std::wstring& executable, const std::wstring& value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(hive, (APP_PATHS + executable).c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

// The three browsers' keys are deleted in both hives; return codes are ignored, so keys that do
// not exist are fine.
void remove_app_paths() {
    for (HKEY hive : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        for (const wchar_t* executable : EXECUTABLES) {
            RegDeleteKeyW(hive, (APP_PATHS + std::wstring(executable)).c_str());
        }
    }
}

class FindWindowsBrowser : public ::testing::Test {
  protected:
    void SetUp() override {
        VELMORA_REQUIRE_WINE_SCRATCH();
        // Keys left by an earlier case or run are removed before each case.
        remove_app_paths();
        // Empty folders everywhere the lookup searches, so only what a case puts there is found.
        for (const wchar_t* folder : {L"path", L"pf", L"pf86", L"local"}) {
            fs::create_directories(temp_ / folder);
        }
        // Each override is held in env_ for the fixture's lifetime; each root points at an empty
        // folder inside the temporary directory.
        env_.emplace_back(std::make_unique<ScopedEnv>("PATH", text(L"path")));
        env_.emplace_back(std::make_unique<ScopedEnv>("ProgramFiles", text(L"pf")));
        env_.emplace_back(std::make_unique<ScopedEnv>("ProgramFiles(x86)", text(L"pf86")));
        env_.emplace_back(std::make_unique<ScopedEnv>("LOCALAPPDATA", text(L"local")));
    }
    void TearDown() override {
        // Registry cleanup runs only inside the scratch prefix, so a run outside it never touches
        // that registry.
        if (!outside_wine_scratch()) {
            remove_app_paths();
        }
    }

    std::string text(const wchar_t* relative) const { return path_to_text(temp_ / relative); }
    // Writes a file holding only "MZ" and returns its full path.
    fs::path file(const std::wstring& relative) const { return temp_.write(relative, "MZ"); }
    // fs::equivalent compares the files themselves, so differences in spelling or separators do
    // not matter; an error, such as a missing file, counts as a mismatch.
    static bool same(const std::optional<fs::path>& found, const fs::path& expected) {
        std::error_code ec;
        return found && fs::equivalent(*found, expected, ec);
    }

    TempDir temp_;
    std::vector<std::unique_ptr<ScopedEnv>> env_;
};

TEST_F(FindWindowsBrowser, AppPathsOfTheUserComeFirstThenOfTheMachineWithoutQuotes) {
    fs::path machine = file(L"machine\\Chrome\\chrome.exe");
    // The machine entry is quoted, yet the lookup must return the bare path.
    register_app_path(HKEY_LOCAL_MACHINE, L"chrome.exe", L"\"" + machine.native() + L"\"");
    // Found though it is on neither the search path nor in an install folder.
    EXPECT_TRUE(same(find_windows_browser(BrowserKey::chrome), machine));

    fs::path user = file(L"user\\chrome.exe");
    register_app_path(HKEY_CURRENT_USER, L"chrome.exe", user.native());
    EXPECT_TRUE(same(find_windows_browser(BrowserKey::chrome), user));
    // Only chrome is registered, and every searched folder is still empty.
    EXPECT_EQ(find_windows_browser(BrowserKey::edge), std::nullopt);
    EXPECT_EQ(find_windows_browser(BrowserKey::default_browser), std::nullopt);
}

TEST_F(FindWindowsBrowser, ARegisteredPathThatNoLongerExistsGivesWayToThePathAndTheInstallFolders) {
    // Both registrations point at files that were never created.
    register_app_path(HKEY_CURRENT_USER, L"msedge.exe", (temp_ / L"removed\\msedge.exe").native());
    register_app_path(HKEY_LOCAL_MACHINE, L"msedge.exe",
                      L"\"" + (temp_ / L"gone\\msedge.exe").native() + L"\"");
    fs::path installed = file(L"pf\\Microsoft\\Edge\\Application\\msedge.exe");
    fs::path on_path = file(L"path\\msedge.exe");
    // With both stale entries passed over, the search path is tried before the install folder;
    // removing each file in turn shows the next fallback.
    EXPECT_TRUE(same(find_windows_browser(BrowserKey::edge), on_path));

    fs::remove(on_path);
    EXPECT_TRUE(same(find_windows_browser(BrowserKey::edge), installed));
    fs::remove(installed);
    EXPECT_EQ(find_windows_browser(BrowserKey::edge), std::nullopt);
}

TEST_F(FindWindowsBrowser, EachRootIsSearchedInTurnAndAnEmptyOneIsSkipped) {
    fs::path x86 = file(L"pf86\\Mozilla Firefox\\firefox.exe");
    fs::path local = file(L"local\\Mozilla Firefox\\firefox.exe");
    // ProgramFiles(x86) is searched before LOCALAPPDATA.
    EXPECT_TRUE(same(find_windows_browser(BrowserKey::firefox), x86));
    {
        // An empty value makes the lookup skip that root and fall through to LOCALAPPDATA.
        ScopedEnv empty("ProgramFiles(x86)", "");
        EXPECT_TRUE(same(find_windows_browser(BrowserKey::firefox), local));
    }
    fs::path chrome = file(L"local\\Google\\Chrome\\Application\\chrome.exe");
    EXPECT_TRUE(same(find_windows_browser(BrowserKey::chrome), chrome));
    // With LOCALAPPDATA unset, the only chrome copy, which lies below it, is no longer found.
    ScopedEnv unset("LOCALAPPDATA", std::nullopt);
    EXPECT_EQ(find_windows_browser(BrowserKey::chrome), std::nullopt);
}

}  // namespace
}  // namespace velmora::test
