/*
 * Tests the quarantine store. quarantine_file moves a file into QUARANTINE under a stamped name
 * and adds an index entry with the stored name, original path, SHA-256 and date.
 * restore_from_quarantine moves the file back, drops its entry and records a restore event in the
 * report history. quarantine_previous_path finds a stored file's origin. Failures are thrown as
 * filesystem_error. A failed move records nothing, a failed index write still leaves the file
 * moved, and a failed restore changes nothing.
 */
#include <gtest/gtest.h>

#include <regex>

#include "common/path_text.h"
#include "common/time_text.h"
#include "storage/quarantine.h"
#include "storage/report_history.h"
#include "support/data_dir_fixture.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

class Quarantine : public test::DataDirTest {};

// The name is the stamp, then -counter when the counter is nonzero, then an underscore, the
// original name and .quarantined. Counter 0 leaves the counter out; counter 2 gives
// 20250131-140509-2_report.exe.quarantined.
TEST_F(Quarantine, StoredNamesCarryTheStampAndACounterWhenTaken) {
    EXPECT_EQ(quarantine_stored_name("report.exe", "20250131-140509", 0),
              fs::path("20250131-140509_report.exe.quarantined"));
    EXPECT_EQ(quarantine_stored_name("report.exe", "20250131-140509", 2),
              fs::path("20250131-140509-2_report.exe.quarantined"));
}

TEST_F(Quarantine, MovesTheFileAndAppendsToTheIndex) {
    fs::path file = root_.write("Downloads/report.exe", "MZ payload");
    std::string digest(64, 'c');
    fs::path stored = quarantine_file(file, digest);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(stored.parent_path(), paths().QUARANTINE);
    EXPECT_EQ(test::read_file(stored), "MZ payload");
    EXPECT_TRUE(std::regex_match(stored.filename().string(),
                                 std::regex(R"(\d{8}-\d{6}(-1)?_report\.exe\.quarantined)")));

    QuarantineIndex index = load_quarantine_index();
    ASSERT_EQ(index.size(), 1u);
    EXPECT_EQ(index[0].stored_name, stored.filename().string());
    EXPECT_EQ(index[0].original, file.string());
    EXPECT_EQ(index[0].sha256, digest);
    EXPECT_TRUE(std::regex_match(index[0].date, std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})")));
    Json j = *read_json_file(paths().QUARANTINE_INDEX);
    // The first field of the first entry must be original. An alphabetical order would put date
    // first, so the fields keep a fixed order.
    EXPECT_EQ(j.begin().value().begin().key(), "original");  // fields in order: original, sha256, date
}

// The counter only appears when two files of one name are quarantined in the same second. Each
// attempt compares compact_stamp before and after the moves. If the second changed, both moves and
// the index are undone and the attempt repeats, up to 5 times.
TEST_F(Quarantine, TwoFilesOfOneNameInTheSameSecondGetTheCounter) {
    fs::path a = root_.write("a/report.exe", "first");
    fs::path b = root_.write("b/report.exe", "second");
    // Retry until both moves fall within one second, which is the case worth showing.
    for (int attempt = 0; attempt < 5; ++attempt) {
        std::string before = compact_stamp();
        fs::path first = quarantine_file(a);
        fs::path second = quarantine_file(b);
        if (compact_stamp() != before) {
            fs::rename(first, a);
            fs::rename(second, b);
            fs::remove(paths().QUARANTINE_INDEX);
            continue;
        }
        // The first file took the plain stamp, so the second gets counter 1.
        EXPECT_EQ(second.filename(), fs::path(before + "-1_report.exe.quarantined"));
        EXPECT_EQ(test::read_file(second), "second");
        EXPECT_EQ(load_quarantine_index().size(), 2u);
        return;
    }
    FAIL() << "the clock kept crossing a second";
}

// The move fails before any index write, so the index stays empty.
TEST_F(Quarantine, MissingFileFailsAndRecordsNothing) {
    EXPECT_THROW(quarantine_file(root_ / "gone.exe"), fs::filesystem_error);
    EXPECT_TRUE(load_quarantine_index().empty());
}

// The move succeeds but the index cannot be written (here a folder stands where the index file
// goes): the caller hears of a failure, and the file is safe in the quarantine folder.
TEST_F(Quarantine, AnIndexThatCannotBeWrittenAfterTheMoveFailsTheQuarantine) {
    // A folder at the index path makes the index write fail after the file has already moved. The
    // scan below skips the index path and counts regular files, and it must find exactly the one
    // moved file.
    fs::create_directories(paths().QUARANTINE_INDEX / "in the way");
    fs::path file = root_.write("bad.exe", "payload");
    EXPECT_THROW(quarantine_file(file, "digest"), fs::filesystem_error);
    EXPECT_FALSE(fs::exists(file));
    std::vector<fs::path> stored;
    for (const auto& entry : fs::directory_iterator(paths().QUARANTINE)) {
        if (entry.path() != paths().QUARANTINE_INDEX && entry.is_regular_file()) {
            stored.push_back(entry.path());
        }
    }
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(test::read_file(stored[0]), "payload");
    EXPECT_TRUE(stored[0].filename().string().ends_with("_bad.exe.quarantined")) << stored[0];
}

// Corrupt index text loads as empty. The next quarantine writes a fresh index holding just its own
// entry instead of failing on the old text.
TEST_F(Quarantine, ACorruptIndexReadsAsEmptyAndIsReplacedByTheNextMove) {
    fs::create_directories(paths().QUARANTINE);
    test::write_file(paths().QUARANTINE_INDEX, "{broken");
    EXPECT_TRUE(load_quarantine_index().empty());
    quarantine_file(root_.write("x.bat", "x"));
    EXPECT_EQ(load_quarantine_index().size(), 1u);
}

// An index entry with a non-empty original path wins. Otherwise the name after the first
// underscore is used, so a_b.txt keeps its own underscore and -3 is dropped along with the stamp.
// A name with no underscore is returned whole. These fallbacks give a bare name, not a full path.
TEST_F(Quarantine, PreviousPathComesFromTheIndexOrFromTheStoredName) {
    QuarantineIndex index{
        {"20250131-140509_kept.exe.quarantined", "/home/u/kept.exe", "", "2025-01-31 14:05:09"},
        {"20250131-140510_empty.exe.quarantined", "", "", ""}};
    struct Case {
        const char* stored;
        const char* previous;
    };
    const Case cases[] = {
        {"20250131-140509_kept.exe.quarantined", "/home/u/kept.exe"},
        {"20250131-140510_empty.exe.quarantined", "empty.exe"},  // an entry without original
        {"20250131-140511_a_b.txt.quarantined", "a_b.txt"},      // no entry: after the first underscore
        {"20250131-140512-3_x.quarantined", "x"},
        {"no-underscore.txt", "no-underscore.txt"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quarantine_previous_path(paths().QUARANTINE / c.stored, index), fs::path(c.previous))
            << c.stored;
    }
}

// The destination already holds a file, and the restore overwrites it. A second file is
// quarantined so the check can show that only the restored entry leaves the index.
TEST_F(Quarantine, RestoreMovesBackDropsTheEntryAndRecordsTheEvent) {
    fs::path file = root_.write("Desktop/invoice.pdf.exe", "body");
    fs::path stored = quarantine_file(file, std::string(64, 'd'));
    fs::path other = quarantine_file(root_.write("Desktop/keep.exe", "k"));
    fs::path destination = root_ / "Desktop" / "restored.exe";
    test::write_file(destination, "to be replaced");

    restore_from_quarantine(stored, destination);
    EXPECT_EQ(test::read_file(destination), "body");
    EXPECT_FALSE(fs::exists(stored));
    QuarantineIndex index = load_quarantine_index();
    ASSERT_EQ(index.size(), 1u);
    EXPECT_EQ(index[0].stored_name, other.filename().string());
    ReportHistory h = load_report_history();
    ASSERT_EQ(h.events.size(), 1u);
    // The event is recorded with kind Pemulihan and a detail made of the destination path followed
    // by a fixed suffix.
    EXPECT_EQ(h.events[0].kind, "Pemulihan");
    EXPECT_EQ(h.events[0].detail, destination.string() + " dipulihkan dari karantina");
}

// A restore into a missing folder throws before any bookkeeping. The stored file and its index
// entry remain, and no event is recorded.
TEST_F(Quarantine, AFailedRestoreKeepsTheFileAndItsEntry) {
    fs::path stored = quarantine_file(root_.write("a.exe", "a"));
    EXPECT_THROW(restore_from_quarantine(stored, root_ / "no-such-folder" / "a.exe"), fs::filesystem_error);
    EXPECT_TRUE(fs::exists(stored));
    EXPECT_EQ(load_quarantine_index().size(), 1u);
    EXPECT_TRUE(load_report_history().events.empty());
}

#ifndef _WIN32
// File names are bytes: one that is not UTF-8, or that holds a line break, comes back to exactly its path.
TEST_F(Quarantine, NamesThatAreNotTextRoundTripThroughTheIndex) {
    // Names here are raw bytes: one is not UTF-8 and one holds a line feed. Comparing native()
    // checks the bytes exactly, so the index text must carry the original path without loss. Each
    // round ends with an empty index, so the next name starts clean.
    for (std::string name : {std::string("caf\xe9-\xff.exe"), std::string("two\nlines.bat")}) {
        fs::path file = root_.path() / "odd" / name;
        fs::create_directories(file.parent_path());
        test::write_file(file, "payload " + name);
        fs::path stored = quarantine_file(file, "");
        ASSERT_TRUE(fs::exists(stored));
        QuarantineIndex index = load_quarantine_index();
        fs::path previous = quarantine_previous_path(stored, index);
        EXPECT_EQ(previous.native(), file.native());
        restore_from_quarantine(stored, previous);
        EXPECT_EQ(test::read_file(file), "payload " + name);
        EXPECT_TRUE(load_quarantine_index().empty());
    }
}
#endif

}  // namespace
}  // namespace velmora
