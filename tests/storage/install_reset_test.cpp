/*
 * Tests that reset_history_after_install empties the report history and stores the new identifier
 * only when the identifier file holds a usable value that differs from the saved install_id. The
 * fixture starts every test with preferences holding old-id and a history holding one event and
 * one scan.
 */
#include <gtest/gtest.h>

#include "storage/install_reset.h"
#include "storage/preferences.h"
#include "storage/report_history.h"
#include "support/data_dir_fixture.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

class InstallReset : public test::DataDirTest {
  protected:
    void SetUp() override {
        fs::create_directories(paths().DATA_DIR);
        test::write_file(paths().PREFERENCES, R"({"language": "Indonesia", "install_id": "old-id"})");
        record_security_event(EVENT_USB, "Drive USB E:\\ terhubung");
        append_scan_entry(ScanEntry{});
    }
    bool history_empty() {
        ReportHistory h = load_report_history();
        return h.scans.empty() && h.events.empty();
    }
    fs::path id_file() { return root_ / "install-id"; }
};

TEST_F(InstallReset, ANewIdentifierEmptiesTheHistoryExactlyOnce) {
    // Surrounding spaces and the CRLF are trimmed, giving new-id, and the other preferences stay.
    test::write_file(id_file(), "  new-id\r\n");
    reset_history_after_install(id_file());
    EXPECT_TRUE(history_empty());
    Json p = load_preferences();
    EXPECT_EQ(p["install_id"], "new-id");
    EXPECT_EQ(p["language"], "Indonesia");
    EXPECT_TRUE(fs::exists(paths().REPORT_HISTORY));

    record_security_event(EVENT_USB, "after the install");
    // The same identifier a second time changes nothing, so the event logged after the reset
    // survives.
    reset_history_after_install(id_file());
    EXPECT_EQ(load_report_history().events.size(), 1u);
}

TEST_F(InstallReset, NothingHappensWithoutAUsableNewIdentifier) {
    struct Case {
        const char* content;  // null: no file
    };
    // No file, an empty file, a blank file, the identifier already saved, and undecodable bytes
    // each leave the history and the identifier alone.
    for (const char* content : {static_cast<const char*>(nullptr), "", " \n", "old-id\n", "bad\xff"}) {
        fs::remove(id_file());
        if (content) {
            test::write_file(id_file(), content);
        }
        reset_history_after_install(id_file());
        EXPECT_FALSE(history_empty()) << (content ? content : "(none)");
        EXPECT_EQ(load_preferences()["install_id"], "old-id");
    }
}

}  // namespace
}  // namespace velmora
