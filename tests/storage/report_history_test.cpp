/*
 * Tests the report history at REPORT_HISTORY. append_scan_entry and record_security_event each add
 * one entry to the stored history. The stored history keeps the newest 50 scans, the newest 200
 * events and the first 200 flagged items of a scan. load_report_history reads leniently:
 * unreadable content loads as empty, and wrongly typed entries or fields are dropped or defaulted.
 * The next save after a bad file holds only the new entry.
 */
#include <gtest/gtest.h>

#include "storage/report_history.h"
#include "support/data_dir_fixture.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

class ReportHistoryTest : public test::DataDirTest {
  protected:
    Json stored() { return *read_json_file(paths().REPORT_HISTORY); }
    ScanEntry scan(const std::string& target) {
        ScanEntry s;
        s.date = "2025-01-31 14:05:09";
        s.target = target;
        s.result = "Completed";
        return s;
    }
};

// 51 scans and 201 events each overflow the limit by one, so the oldest of each, number 0, is
// dropped. The lists stay oldest first and start at 1.
TEST_F(ReportHistoryTest, KeepsTheNewestFiftyScansAndTwoHundredEvents) {
    for (int i = 0; i < 51; ++i) {
        append_scan_entry(scan("/scan/" + std::to_string(i)));
    }
    for (int i = 0; i < 201; ++i) {
        record_security_event(EVENT_USB, "Drive USB /media/u/" + std::to_string(i) + " terhubung");
    }
    ReportHistory h = load_report_history();
    ASSERT_EQ(h.scans.size(), 50u);
    EXPECT_EQ(h.scans.front().target, "/scan/1");
    EXPECT_EQ(h.scans.back().target, "/scan/50");
    ASSERT_EQ(h.events.size(), 200u);
    EXPECT_EQ(h.events.front().detail, "Drive USB /media/u/1 terhubung");
    EXPECT_EQ(stored()["events"].size(), 200u);
}

// flagged is cut to the first 200 items, so f199 is the last one kept. threats and reviews keep
// the full counts, 100 + 150 = 250.
TEST_F(ReportHistoryTest, AScanKeepsTwoHundredFlaggedItemsButCountsAll) {
    ScanEntry s = scan("/home/u");
    s.threats = 100;
    s.reviews = 150;
    for (int i = 0; i < 250; ++i) {
        s.flagged.push_back(
            {"/home/u/f" + std::to_string(i), i < 100 ? "THREAT" : "REVIEW", std::string(64, 'a')});
    }
    append_scan_entry(s);
    Json j = stored()["scans"][0];
    EXPECT_EQ(j["flagged"].size(), 200u);
    EXPECT_EQ(j["threats"].get<int>() + j["reviews"].get<int>(), 250);
    EXPECT_EQ(j["flagged"][199]["path"], "/home/u/f199");
}

TEST_F(ReportHistoryTest, WritesExactlyTheTwoKeysWithFieldsInOrder) {
    fs::create_directories(paths().DATA_DIR);
    // The file starts with an unknown key and with events before scans. After one append the file
    // holds only scans and then events, in that order with two-space indentation, and each entry's
    // fields also follow a fixed order.
    test::write_file(paths().REPORT_HISTORY, R"({"extra": 1, "events": [], "scans": []})");
    ScanEntry s = scan("/home/u/Downloads");
    s.files = 3;
    s.threats = 1;
    s.duration = 2;
    s.flagged.push_back({"/home/u/Downloads/x.exe", "THREAT", "ab"});
    append_scan_entry(s);
    EXPECT_EQ(test::read_file(paths().REPORT_HISTORY),
              R"({
  "scans": [
    {
      "date": "2025-01-31 14:05:09",
      "target": "/home/u/Downloads",
      "files": 3,
      "threats": 1,
      "reviews": 0,
      "result": "Completed",
      "duration": 2,
      "flagged": [
        {
          "path": "/home/u/Downloads/x.exe",
          "status": "THREAT",
          "sha256": "ab"
        }
      ]
    }
  ],
  "events": []
})");
}

TEST_F(ReportHistoryTest, BadFilesReadAsEmptyAndTheNextSaveHoldsOnlyTheNewEntry) {
    fs::create_directories(paths().DATA_DIR);
    // Invalid JSON, a non-object, wrongly typed lists and bytes that are not UTF-8 all load as
    // empty.
    for (const char* text : {"{oops", "[]", "{\"scans\": 5, \"events\": \"x\"}", "\xff\xfe"}) {
        test::write_file(paths().REPORT_HISTORY, text);
        ReportHistory h = load_report_history();
        EXPECT_TRUE(h.scans.empty() && h.events.empty()) << text;
    }
    // After a corrupt file, the save holds just the new event and an empty scans array.
    test::write_file(paths().REPORT_HISTORY, "{oops");
    record_security_event(EVENT_QUARANTINE, "/a dipindahkan ke karantina (Scan results)");
    Json j = stored();
    EXPECT_EQ(j["scans"], Json::array());
    ASSERT_EQ(j["events"].size(), 1u);
    EXPECT_EQ(j["events"][0]["kind"], "Karantina");
}

// Entries that are not objects, here 7, null and 3, are skipped. A field of the wrong type reads
// as its default, so files "many" becomes 0 and detail 5 becomes empty. A flagged item without
// sha256 is still kept.
TEST_F(ReportHistoryTest, WronglyTypedEntriesAreReadTolerantly) {
    fs::create_directories(paths().DATA_DIR);
    test::write_file(paths().REPORT_HISTORY,
                     R"({"scans": [7, {"target": "/t", "files": "many", "flagged": [{"path": "/t/a"}, 3]}],
                         "events": [{"kind": "USB", "detail": 5}, null]})");
    ReportHistory h = load_report_history();
    ASSERT_EQ(h.scans.size(), 1u);
    EXPECT_EQ(h.scans[0].target, "/t");
    EXPECT_EQ(h.scans[0].files, 0);
    ASSERT_EQ(h.scans[0].flagged.size(), 1u);
    EXPECT_EQ(h.scans[0].flagged[0].sha256, "");  // optional in stored items
    ASSERT_EQ(h.events.size(), 1u);
    EXPECT_EQ(h.events[0].detail, "");
}

// A date of 19 characters matches the YYYY-MM-DD HH:MM:SS form. EVENT_RANSOMWARE is stored as
// Ransomware.
TEST_F(ReportHistoryTest, EventsAreStampedNow) {
    record_security_event(EVENT_RANSOMWARE, "Aktivitas mencurigakan: 12 file berubah, 12 file baru");
    ReportHistory h = load_report_history();
    ASSERT_EQ(h.events.size(), 1u);
    EXPECT_EQ(h.events[0].date.size(), 19u);
    EXPECT_EQ(h.events[0].kind, "Ransomware");
}

}  // namespace
}  // namespace velmora
