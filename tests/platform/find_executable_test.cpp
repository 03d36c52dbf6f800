/*
 * Checks how find_executable searches PATH on POSIX. Folders are tried from left to right, and a
 * file without the execute bit or a folder of the same name is passed over. A name that contains a
 * folder is checked as it stands, and a relative PATH entry gives an absolute result. Both tests
 * set PATH through ScopedEnv, and the second also changes the working folder, which it restores
 * itself.
 */
#include <gtest/gtest.h>

#include "platform/find_executable.h"
#include "support/env_guard.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

TEST(FindExecutable, SearchesThePathInOrderAndSkipsWhatCannotRun) {
    test::TempDir dir;
    fs::path first = dir / "first", second = dir / "second";
    fs::create_directories(first);
    fs::create_directories(second);
    test::write_file(first / "tool", "#!/bin/sh\n");  // not executable: passed over
    test::write_file(second / "tool", "#!/bin/sh\n");
    fs::permissions(second / "tool", fs::perms::owner_all);
    fs::create_directories(first / "folder-tool");  // a folder is no program
    // The empty entry between the two colons must not stop the search from reaching second.
    test::ScopedEnv path("PATH", first.string() + "::" + second.string());

    EXPECT_EQ(find_executable("tool"), second / "tool");
    EXPECT_EQ(find_executable("folder-tool"), std::nullopt);
    EXPECT_EQ(find_executable("absent"), std::nullopt);
    // A name with a folder is not looked up in PATH; only its own execute bit decides.
    EXPECT_EQ(find_executable((second / "tool").string()), second / "tool");
    EXPECT_EQ(find_executable((first / "tool").string()), std::nullopt);
}

TEST(FindExecutable, ARelativeSearchFolderGivesAnAbsolutePath) {
    test::TempDir dir;
    fs::create_directories(dir / "bin");
    test::write_file(dir / "bin" / "tool", "#!/bin/sh\n");
    fs::permissions(dir / "bin" / "tool", fs::perms::owner_all);
    fs::path previous = fs::current_path();
    fs::current_path(dir.path());
    test::ScopedEnv path("PATH", "bin");
    auto found = find_executable("tool");
    // Restored before the check, so a failing expectation does not leave later tests inside the
    // temporary folder.
    fs::current_path(previous);
    EXPECT_EQ(found, dir / "bin" / "tool");
}

}  // namespace
}  // namespace velmora
