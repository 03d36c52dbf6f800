/*
 * Tests the freedesktop trash used off Windows: a moved file takes the first free numbered name in
 * the trash folder, and trash_destination builds those names. Other cases check that the trash
 * folder is created on demand, and that a missing file answers false while an uncreatable folder
 * throws.
 */
#include <gtest/gtest.h>

#include "cleaner/cleaner.h"
#include "cleaner/trash.h"
#include "support/data_dir_fixture.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

#ifndef _WIN32

class Trash : public test::DataDirTest {
  protected:
    // The "home/..." paths written below land here, so they stand for what a user's trash already
    // holds.
    fs::path trash_files() const { return home() / ".local" / "share" / "Trash" / "files"; }
};

TEST_F(Trash, AMovedFileTakesTheFirstFreeNumberedName) {
    // The plain name and "(1)" are taken, so the next move must skip both and leave their contents
    // alone.
    root_.write("home/.local/share/Trash/files/report.pdf", "older");
    root_.write("home/.local/share/Trash/files/report (1).pdf", "old");
    fs::path file = root_.write("docs/report.pdf", "the copy");

    EXPECT_TRUE(Cleaner::move_to_recycle_bin(file));

    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(test::read_file(trash_files() / "report (2).pdf"), "the copy");
    EXPECT_EQ(test::read_file(trash_files() / "report.pdf"), "older");
    EXPECT_EQ(test::read_file(trash_files() / "report (1).pdf"), "old");
    EXPECT_FALSE(fs::exists(trash_files().parent_path() / "info")) << "no record in the info folder";
}

// trash_destination(folder, name) gives folder/name when it is free; otherwise it puts " (n)"
// before the last dot, for example "archive.tar.gz" becomes "archive.tar (1).gz".
TEST_F(Trash, NumberedNamesKeepTheLastSuffix) {
    struct Case {
        std::string name, numbered;
    };
    // A leading dot or a trailing dot does not start a suffix, so ".profile" and "name." get the
    // number at the end.
    for (const Case& c : std::vector<Case>{{"archive.tar.gz", "archive.tar (1).gz"},
                                           {".profile", ".profile (1)"},
                                           {"README", "README (1)"},
                                           {"name.", "name. (1)"},
                                           {"a.b.c.txt", "a.b.c (1).txt"}}) {
        root_.write(fs::path("taken") / c.name, "x");
        EXPECT_EQ(trash_destination(root_ / "taken", c.name), root_ / "taken" / c.numbered) << c.name;
        EXPECT_EQ(trash_destination(root_ / "free", c.name), root_ / "free" / c.name);
    }
}

// The trash folder does not exist beforehand, so the first move has to create it.
TEST_F(Trash, TheTrashFolderIsCreatedAndAFailedMoveAnswersFalse) {
    fs::path file = root_.write("x.txt", "x");
    ASSERT_FALSE(fs::exists(trash_files()));
    EXPECT_TRUE(Cleaner::move_to_recycle_bin(file));
    EXPECT_TRUE(fs::exists(trash_files() / "x.txt"));
    EXPECT_FALSE(Cleaner::move_to_recycle_bin(root_ / "gone.txt"));
}

// A plain file at "home/.local" makes creating the folder fail, which throws fs::filesystem_error
// rather than answering false, and the source file stays where it is.
TEST_F(Trash, ATrashFolderThatCannotBeCreatedThrows) {
    root_.write("home/.local", "a file where the folder should be");
    fs::path file = root_.write("x.txt", "x");
    EXPECT_THROW(Cleaner::move_to_recycle_bin(file), fs::filesystem_error);
    EXPECT_TRUE(fs::exists(file));
}

#endif  // !_WIN32

}  // namespace
}  // namespace velmora
