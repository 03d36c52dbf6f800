// Finding programs on Windows: PATH entries (quoted ones too) with the extensions of PATHEXT.
#include <gtest/gtest.h>

#include "common/path_text.h"
#include "platform/find_executable.h"
#include "support/env_guard.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

class FindExecutableWindows : public ::testing::Test {
  protected:
    FindExecutableWindows() {
        temp_.write(L"first\\tool.cmd", "");
        temp_.write(L"second\\tool.exe", "");
        temp_.write(L"second\\Scan Tool.EXE", "");
        temp_.write(L"second\\script.ps1", "");
        temp_.write(L"second\\noext", "");
        fs::create_directories(temp_ / L"second\\folder.exe");
    }
    std::string folder(const wchar_t* name) const { return path_to_text(temp_ / name); }
    // The file system ignores case, so the found name may differ from the listed one in case only.
    bool finds(const std::string& name, const wchar_t* expected) const {
        auto found = find_executable(name);
        std::error_code ec;
        return found && fs::equivalent(*found, temp_ / expected, ec);
    }

    TempDir temp_;
};

TEST_F(FindExecutableWindows, TriesEachFolderWithTheExtensionsInTheirOrder) {
    ScopedEnv path("PATH", folder(L"first") + ";" + folder(L"second"));
    ScopedEnv pathext("PATHEXT", ".COM;.EXE;.BAT;.CMD");
    // The first folder wins, whatever extension it needs there.
    EXPECT_TRUE(finds("tool", L"first\\tool.cmd"));
    EXPECT_TRUE(finds("tool.exe", L"second\\tool.exe"));
    // Names and extensions match without regard to case.
    EXPECT_TRUE(finds("scan tool", L"second\\Scan Tool.EXE"));
    EXPECT_TRUE(finds("TOOL.EXE", L"second\\tool.exe"));
    EXPECT_FALSE(find_executable("script"));
    EXPECT_FALSE(find_executable("noext"));
    EXPECT_FALSE(find_executable("folder"));
    EXPECT_FALSE(find_executable("missing"));
    EXPECT_FALSE(find_executable(""));
}

TEST_F(FindExecutableWindows, ReadsPathextAndQuotedOrEmptyPathEntries) {
    ScopedEnv path("PATH", ";\"" + folder(L"second") + "\";;");
    ScopedEnv pathext("PATHEXT", ".PS1;.EXE");
    EXPECT_TRUE(finds("script", L"second\\script.ps1"));
    EXPECT_TRUE(finds("tool", L"second\\tool.exe"));
}

TEST_F(FindExecutableWindows, NameWithAFolderIsCheckedAsItStands) {
    ScopedEnv path("PATH", "");
    ScopedEnv pathext("PATHEXT", ".COM;.EXE;.BAT;.CMD");
    EXPECT_TRUE(finds(folder(L"second\\tool"), L"second\\tool.exe"));
    EXPECT_TRUE(finds(folder(L"second\\tool.exe"), L"second\\tool.exe"));
    EXPECT_FALSE(find_executable(folder(L"first\\missing")));
}

}  // namespace
}  // namespace velmora::test
