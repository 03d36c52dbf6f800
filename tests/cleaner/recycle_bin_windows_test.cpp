// The Windows Recycle Bin through the shell: its size, emptying it, the "Recycle Bin" category, and
// moving one file into it. Under Wine the bin is the freedesktop trash in $XDG_DATA_HOME, which
// scripts/test-windows keeps in its scratch folder; the bin is emptied before every case.
#include <windows.h>

#include <gtest/gtest.h>

#include "cleaner_fixture.h"
#include "common/path_text.h"
#include "support/held_open.h"
#include "support/wine_drive.h"
#include "support/wine_scratch.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

class RecycleBinWindows : public test::CleanerTest {
  protected:
    void SetUp() override {
        VELMORA_REQUIRE_WINE_SCRATCH();
        trash_ = test::wine_trash_files();
        ASSERT_TRUE(fs::is_directory(trash_)) << trash_;
        // Every category private, so that an inspection measures nothing of the prefix.
        env_["LOCALAPPDATA"] = path_to_text(root_ / L"Local");
        env_["APPDATA"] = path_to_text(root_ / L"Roaming");
        env_["SystemRoot"] = path_to_text(root_ / L"Windows");
        ASSERT_TRUE(Cleaner::_empty_recycle_bin());
        ASSERT_EQ(Cleaner::_recycle_bin_size(), 0u);
    }

    // The names of the files the bin holds.
    std::set<std::wstring> in_bin() const {
        std::set<std::wstring> names;
        for (const auto& entry : fs::directory_iterator(trash_)) {
            names.insert(entry.path().filename().native());
        }
        return names;
    }

    std::uint64_t found_size(const std::string& category) const {
        for (const auto& found : sink.of<FoundEvent>()) {
            if (found.category == category) {
                return found.size;
            }
        }
        ADD_FAILURE() << "no found event for " << category;
        return 0;
    }

    fs::path trash_;
};

TEST_F(RecycleBinWindows, AMovedFileLandsInTheBinAndCountsInItsSize) {
    fs::path report = root_.write(L"docs\\r\u00E9sum\u00E9 2024.pdf", std::string(1234, 'r'));
    fs::path notes = root_.write(L"docs\\notes.txt", "ten bytes!");

    EXPECT_TRUE(Cleaner::move_to_recycle_bin(report));
    EXPECT_FALSE(fs::exists(report));
    EXPECT_EQ(in_bin(), std::set<std::wstring>{L"r\u00E9sum\u00E9 2024.pdf"});
    EXPECT_EQ(test::read_file(trash_ / L"r\u00E9sum\u00E9 2024.pdf"), std::string(1234, 'r'));
    EXPECT_EQ(Cleaner::_recycle_bin_size(), 1234u);

    EXPECT_TRUE(Cleaner::move_to_recycle_bin(notes));
    EXPECT_EQ(Cleaner::_recycle_bin_size(), 1244u);
    EXPECT_TRUE(fs::exists(root_ / L"docs")) << "only the file goes, not its folder";
}

TEST_F(RecycleBinWindows, EveryWayOfWritingThePathReachesTheShell) {
    fs::path a = root_.write(L"docs\\a.txt", "a");
    fs::path b = root_.write(L"docs\\b.txt", "b");
    root_.write(L"docs\\c.txt", "c");
    // A folder picked in the window comes with forward slashes; a walk below it adds backslashes.
    fs::path forward = a.generic_wstring();
    fs::path dotted = root_ / L"docs" / L"sub" / L".." / L"b.txt";
    fs::create_directories(root_ / L"docs" / L"sub");
    fs::path previous = fs::current_path();
    fs::current_path(root_ / L"docs");

    EXPECT_TRUE(Cleaner::move_to_recycle_bin(forward));
    EXPECT_TRUE(Cleaner::move_to_recycle_bin(dotted));
    EXPECT_TRUE(Cleaner::move_to_recycle_bin(L"c.txt"));
    fs::current_path(previous);
    EXPECT_FALSE(fs::exists(a));
    EXPECT_FALSE(fs::exists(b));
    EXPECT_EQ(in_bin(), (std::set<std::wstring>{L"a.txt", L"b.txt", L"c.txt"}));
}

TEST_F(RecycleBinWindows, AMissingFileOrOneHeldOpenIsNotMoved) {
    EXPECT_FALSE(Cleaner::move_to_recycle_bin(root_ / L"gone.txt"));

    fs::path file = root_.write(L"open.docx", "in use");
    {
        // Another program has it open and lets nobody delete it.
        test::HeldOpen held(file, FILE_SHARE_READ);
        ASSERT_TRUE(held.ok());
        EXPECT_FALSE(Cleaner::move_to_recycle_bin(file));
        EXPECT_TRUE(fs::exists(file));
    }
    EXPECT_TRUE(in_bin().empty());
    EXPECT_TRUE(Cleaner::move_to_recycle_bin(file)) << "closed again, it moves";
}

// On a drive without a Recycle Bin the shell deletes for good and reports success: such a file is
// not handed to it and stays where it is. The drives are letters of each kind added under Wine.
TEST_F(RecycleBinWindows, AFileOnADriveWithoutARecycleBinStaysAndIsNotCountedAsMoved) {
    struct Kind {
        const char* name;
        unsigned type;
    };
    const std::vector<wchar_t> letters = test::free_letters(1);
    ASSERT_EQ(letters.size(), 1u);
    for (const Kind& kind : {Kind{"USB stick", DRIVE_REMOVABLE}, Kind{"network drive", DRIVE_REMOTE},
                             Kind{"CD drive", DRIVE_CDROM}, Kind{"RAM disk", DRIVE_RAMDISK}}) {
        SCOPED_TRACE(kind.name);
        fs::path folder = root_ / utf8_to_wide(kind.name);
        fs::path file = root_.write(fs::path(utf8_to_wide(kind.name)) / L"photo.jpg", "picture");
        test::WineDrive drive(letters[0], kind.type, folder);
        ASSERT_TRUE(drive.defined());
        ASSERT_EQ(GetDriveTypeW(utf8_to_wide(drive.root()).c_str()), kind.type);
        fs::path on_drive = fs::path(utf8_to_wide(drive.root())) / L"photo.jpg";
        ASSERT_TRUE(fs::exists(on_drive));

        EXPECT_FALSE(Cleaner::move_to_recycle_bin(on_drive));
        EXPECT_TRUE(fs::exists(file));
        EXPECT_TRUE(in_bin().empty());
    }
    EXPECT_TRUE(Cleaner::move_to_recycle_bin(root_.write(L"on-fixed-disk.txt", "x")))
        << "a fixed disk has one";
}

TEST_F(RecycleBinWindows, EmptyingRemovesEverythingAndAnEmptyBinCountsAsEmptied) {
    ASSERT_TRUE(Cleaner::move_to_recycle_bin(root_.write(L"one.bin", "1")));
    ASSERT_TRUE(Cleaner::move_to_recycle_bin(root_.write(L"folder\\two.bin", "22")));
    ASSERT_EQ(in_bin().size(), 2u);

    EXPECT_TRUE(Cleaner::_empty_recycle_bin());
    EXPECT_TRUE(in_bin().empty());
    EXPECT_EQ(Cleaner::_recycle_bin_size(), 0u);
    EXPECT_TRUE(Cleaner::_empty_recycle_bin());
}

TEST_F(RecycleBinWindows, InspectMeasuresTheBinAndCleaningItsCategoryEmptiesIt) {
    ASSERT_TRUE(Cleaner::move_to_recycle_bin(root_.write(L"old.iso", std::string(300, 'i'))));

    cleaner.inspect();
    EXPECT_EQ(found_size("Recycle Bin"), 300u);

    cleaner.clean({"Recycle Bin"});
    auto cleaned = sink.of<CleanedEvent>();
    ASSERT_EQ(cleaned.size(), 1u);
    EXPECT_EQ(cleaned[0].category, "Recycle Bin");
    EXPECT_TRUE(sink.of<CleanerErrorEvent>().empty());
    EXPECT_EQ(sink.of<CleanDoneEvent>().back().cleaned, 1);
    EXPECT_TRUE(in_bin().empty());

    // Already empty: still a success.
    cleaner.clean({"Recycle Bin"});
    EXPECT_EQ(sink.of<CleanedEvent>().size(), 2u);
    EXPECT_EQ(sink.of<CleanDoneEvent>().back().cleaned, 1);
}

// A file in the bin that another program holds open stays there, and the shell still answers that
// it emptied the bin: the category fails with its text instead of being reported as cleaned.
TEST_F(RecycleBinWindows, ABinThatKeepsAFileInUseIsReportedAsNotEmptied) {
    ASSERT_TRUE(Cleaner::move_to_recycle_bin(root_.write(L"in use.docx", "draft")));
    ASSERT_TRUE(Cleaner::move_to_recycle_bin(root_.write(L"old.txt", "old")));
    {
        test::HeldOpen held(trash_ / L"in use.docx", FILE_SHARE_READ);
        ASSERT_TRUE(held.ok()) << held.error();
        cleaner.clean({"Recycle Bin"});
        EXPECT_EQ(in_bin().count(L"in use.docx"), 1u);
    }
    auto errors = sink.of<CleanerErrorEvent>();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].category, "Recycle Bin");
    EXPECT_EQ(errors[0].error, "Windows Recycle Bin could not be emptied");
    EXPECT_TRUE(sink.of<CleanedEvent>().empty());
    EXPECT_EQ(sink.of<CleanDoneEvent>().back().cleaned, 0);

    // Closed again, the file goes with the next cleaning.
    cleaner.clean({"Recycle Bin"});
    EXPECT_TRUE(in_bin().empty());
    EXPECT_EQ(sink.of<CleanedEvent>().size(), 1u);
    EXPECT_EQ(sink.of<CleanerErrorEvent>().size(), 1u);
}

}  // namespace
}  // namespace velmora
