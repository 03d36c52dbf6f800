/*
 * Tests the activity log's record format and its switch. Each record is one line holding a
 * millisecond timestamp, a level and the text, and an embedded newline is written as the two
 * characters backslash and n. The fixture demands the process's own log and switches logging on
 * both before and after each test, so a test that turns it off does not affect later tests.
 * Records are picked out by a per-test marker because the same log file also holds records from
 * other tests.
 */
#include <gtest/gtest.h>

#include <regex>

#include "storage/activity_log.h"
#include "storage/quarantine.h"
#include "storage/storage_init.h"
#include "support/data_dir_fixture.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

class ActivityLog : public test::DataDirTest {
  protected:
    void SetUp() override {
        VELMORA_REQUIRE_OWN_LOG();
        apply_activity_log(true);
    }
    void TearDown() override { apply_activity_log(true); }
    // The records this test wrote, identified by a marker in them.
    std::vector<std::string> lines_with(const std::string& marker) {
        std::vector<std::string> lines;
        std::istringstream log(test::read_file(*log_destination()));
        for (std::string line; std::getline(log, line);) {
            if (line.find(marker) != std::string::npos) {
                lines.push_back(line);
            }
        }
        return lines;
    }
};

TEST_F(ActivityLog, OneLinePerRecordWithTimeAndLevel) {
    log_info("marker-1 plain");
    log_warning("marker-1 two\nlines");
    auto lines = lines_with("marker-1");
    ASSERT_EQ(lines.size(), 2u);
    std::regex form(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2},\d{3} (INFO|WARNING) marker-1 .*)");
    EXPECT_TRUE(std::regex_match(lines[0], form)) << lines[0];
    EXPECT_TRUE(lines[0].ends_with(" INFO marker-1 plain"));
    EXPECT_TRUE(lines[1].ends_with(" WARNING marker-1 two\\nlines")) << lines[1];
}

TEST_F(ActivityLog, SwitchedOffNothingIsWrittenNorBufferedForLater) {
    // The file name carries the marker, so any record written about quarantining it would be
    // counted below.
    fs::path file = root_.write("marker-2.exe", "x");
    apply_activity_log(false);
    quarantine_file(file, "");
    log_warning("marker-2 while off");
    apply_activity_log(true);
    log_info("marker-2 back on");
    auto lines = lines_with("marker-2");
    // Only the record logged after switching back on appears; nothing from the off period is
    // replayed.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].ends_with("marker-2 back on"));
}

// The data folder is missing (or refused) for a moment when the log is first opened: the records
// from then on still reach the file once it can be opened.
TEST(ActivityLogFirstOpen, AFailedFirstOpenIsRetriedByTheNextRecord) {
    // The destination is chosen once per process, so this case runs only when no earlier test has
    // chosen it.
    if (log_destination()) {
        GTEST_SKIP() << "an earlier test in this process chose the log file";
    }
    test::TempDir dir;
    fs::path file = dir / "not yet" / "velmora.log";
    set_log_destination(file);
    EXPECT_EQ(log_destination(), file);
    log_warning("marker-3 before the folder exists");
    fs::create_directory(dir / "not yet");
    log_warning("marker-3 once it exists");
    log_info("marker-3 and after");
    std::string text = test::read_file(file);
    // The record from before the folder existed is dropped, not held back and written later.
    EXPECT_EQ(text.find("before the folder exists"), std::string::npos);
    EXPECT_NE(text.find("WARNING marker-3 once it exists"), std::string::npos) << text;
    EXPECT_NE(text.find("INFO marker-3 and after"), std::string::npos) << text;
}

}  // namespace
}  // namespace velmora
