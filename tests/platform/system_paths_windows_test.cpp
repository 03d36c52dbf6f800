// Environment and folders on Windows: wide environment values, the profile folder, our own folder.
#include <windows.h>

#include <gtest/gtest.h>

#include "common/path_text.h"
#include "platform/system_paths.h"
#include "support/env_guard.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

TEST(EnvValueWindows, TellsUnsetFromEmptyAndKeepsNonAsciiText) {
    // std::nullopt makes sure the variable is unset while the test runs, whatever the outer
    // environment holds.
    ScopedEnv missing("VELMORA_TEST_MISSING", std::nullopt);
    ScopedEnv text("VELMORA_TEST_TEXT", "C:\\Users\\Zo\xC3\xAB\\\xE6\x97\xA5\xE6\x9C\xAC");
    EXPECT_EQ(env_value("VELMORA_TEST_MISSING"), std::nullopt);
    EXPECT_EQ(env_value("VELMORA_TEST_TEXT"), "C:\\Users\\Zo\xC3\xAB\\\xE6\x97\xA5\xE6\x9C\xAC");
    // Names are case-insensitive on Windows.
    EXPECT_EQ(env_value("velmora_test_text"), env_value("VELMORA_TEST_TEXT"));

    // An empty variable is set, not missing.
    SetEnvironmentVariableW(L"VELMORA_TEST_EMPTY", L"");
    // Still nullopt next to an empty variable, so nullopt means "unset" and never "empty".
    EXPECT_EQ(env_value("VELMORA_TEST_MISSING"), std::nullopt);
    EXPECT_EQ(env_value("VELMORA_TEST_EMPTY"), "");
    // A null value deletes the variable, because it was set directly and not through a ScopedEnv.
    SetEnvironmentVariableW(L"VELMORA_TEST_EMPTY", nullptr);
}

TEST(HomeDirWindows, UserProfileThenHomeDriveAndPathThenTheSystemDrive) {
    ScopedEnv profile("USERPROFILE", "C:\\Users\\Zo\xC3\xAB");
    ScopedEnv drive("HOMEDRIVE", "D:");
    ScopedEnv path("HOMEPATH", "\\Home\\zoe");
    EXPECT_EQ(home_dir(), fs::path(L"C:\\Users\\Zo\u00EB"));
    // With USERPROFILE gone, HOMEDRIVE and HOMEPATH are joined, so "D:" and "\Home\zoe" give
    // D:\Home\zoe.
    set_env("USERPROFILE", std::nullopt);
    EXPECT_EQ(home_dir(), fs::path(L"D:\\Home\\zoe"));
    set_env("HOMEPATH", std::nullopt);
    EXPECT_EQ(home_dir(), fs::path(L"C:\\"));
}

TEST(ExecutableDirWindows, IsTheFolderOfTheRunningProgram) {
    // The test child program is built next to the tests, so it marks their folder.
    EXPECT_TRUE(fs::exists(executable_dir() / L"velmora_test_child.exe"));
    EXPECT_TRUE(executable_dir().is_absolute());
}

}  // namespace
}  // namespace velmora::test
