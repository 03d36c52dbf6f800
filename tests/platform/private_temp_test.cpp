/*
 * Checks private_temp_dir on POSIX with TMPDIR pointed at a fresh folder. The folder is "velmora-"
 * plus the user id; it is made with mode 0700 and kept with its contents across calls. A folder of
 * ours with a wider mode is narrowed, while a link, a file or another user's folder at that name
 * makes the call throw filesystem_error.
 */
#include "platform/private_temp.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "support/env_guard.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

// lstat, not stat, so a link at the path is seen as a link rather than as its target.
struct stat stat_of(const fs::path& p) {
    struct stat st {};
    ::lstat(p.c_str(), &st);
    return st;
}

class PrivateTemp : public ::testing::Test {
  protected:
    test::TempDir dir;
    // Members initialise in declaration order, so dir exists before TMPDIR names it and before
    // expected is built from it.
    test::ScopedEnv tmpdir{"TMPDIR", dir.path().string()};
    fs::path expected = dir / ("velmora-" + std::to_string(::getuid()));
};

TEST_F(PrivateTemp, CreatedOnceWithModeSevenHundredAndKept) {
    fs::path folder = private_temp_dir();
    EXPECT_EQ(folder, expected);
    EXPECT_TRUE(S_ISDIR(stat_of(folder).st_mode));
    EXPECT_EQ(stat_of(folder).st_mode & 0777, 0700u);
    test::write_file(folder / "velmora_preview.png", "kept");
    EXPECT_EQ(private_temp_dir(), folder);
    EXPECT_EQ(test::read_file(folder / "velmora_preview.png"), "kept");
}

TEST_F(PrivateTemp, AFolderOfOursWithAWiderModeIsNarrowed) {
    fs::create_directory(expected);
    ::chmod(expected.c_str(), 0777);
    EXPECT_EQ(private_temp_dir(), expected);
    EXPECT_EQ(stat_of(expected).st_mode & 0777, 0700u);
}

// A name planted by someone else: a link to another folder, a file, a folder another user owns.
TEST_F(PrivateTemp, APlantedNameIsRefused) {
    fs::create_directory(dir / "elsewhere");
    fs::create_directory_symlink(dir / "elsewhere", expected);
    EXPECT_THROW(private_temp_dir(), fs::filesystem_error);
    fs::remove(expected);

    test::write_file(expected, "a file");
    EXPECT_THROW(private_temp_dir(), fs::filesystem_error);
    fs::remove(expected);

    // Only root can hand a folder to another user, so this case runs only as root.
    if (::geteuid() == 0) {
        fs::create_directory(expected);
        ::chmod(expected.c_str(), 0700);
        ASSERT_EQ(::chown(expected.c_str(), test::unprivileged_uid(), test::unprivileged_gid()), 0);
        EXPECT_THROW(private_temp_dir(), fs::filesystem_error);
    }
}

}  // namespace
}  // namespace velmora
