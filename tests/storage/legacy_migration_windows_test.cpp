// Data of the earlier product names on Windows: "Corvix" and "zolmi_secure" in LOCALAPPDATA. Files
// that a running old version keeps open stay behind and move on a later start.
#include <gtest/gtest.h>

#include "storage/legacy_migration.h"
#include "support/data_dir_fixture.h"
#include "support/held_open.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

class LegacyMigrationWindows : public DataDirTest {};

// Both earlier folders under DATA_ROOT merge into the data folder. Preferences and history land on
// their named paths, a quarantined name with non-ASCII characters survives the move, the old log
// becomes LOG_FILE, and both old folders are removed.
TEST_F(LegacyMigrationWindows, MergesCorvixAndZolmiIntoTheDataFolder) {
    const fs::path root = paths().DATA_ROOT;
    fs::create_directories(root / L"Corvix" / L"quarantine");
    write_file(root / L"Corvix" / L"preferences.json", "{}");
    write_file(root / L"Corvix" / L"quarantine" / L"r\u00E9sum\u00E9.quarantined", "q");
    write_file(root / L"Corvix" / L"corvix.log", "old log\n");
    fs::create_directories(root / L"zolmi_secure");
    write_file(root / L"zolmi_secure" / L"report_history.json", "{\"scans\": [], \"events\": []}");

    migrate_legacy_data();

    EXPECT_EQ(read_file(paths().PREFERENCES), "{}");
    EXPECT_EQ(read_file(paths().QUARANTINE / L"r\u00E9sum\u00E9.quarantined"), "q");
    EXPECT_EQ(read_file(paths().REPORT_HISTORY), "{\"scans\": [], \"events\": []}");
    EXPECT_EQ(read_file(paths().LOG_FILE), "old log\n");
    EXPECT_FALSE(fs::exists(root / L"Corvix"));
    EXPECT_FALSE(fs::exists(root / L"zolmi_secure"));
}

TEST_F(LegacyMigrationWindows, FileHeldOpenByTheOldVersionStaysUntilALaterStart) {
    const fs::path legacy = paths().DATA_ROOT / L"Corvix";
    fs::create_directories(legacy);
    write_file(legacy / L"preferences.json", "{\"language\": \"Indonesia\"}");
    write_file(legacy / L"report_history.json", "{}");
    {
        // The handle shares only read access, not deletion, so the file cannot be moved while it
        // stays open.
        HeldOpen held(legacy / L"preferences.json", FILE_SHARE_READ);
        ASSERT_TRUE(held.ok());
        // Runs while the handle is still open. The other file moves, and the held one stays
        // without stopping the rest.
        migrate_legacy_data();
    }
    EXPECT_EQ(read_file(paths().REPORT_HISTORY), "{}");
    EXPECT_FALSE(fs::exists(paths().PREFERENCES));
    EXPECT_TRUE(fs::exists(legacy / L"preferences.json"));

    // The handle closed when the scope ended, so this second run moves the file that was left
    // behind and removes the emptied old folder.
    migrate_legacy_data();
    EXPECT_EQ(read_file(paths().PREFERENCES), "{\"language\": \"Indonesia\"}");
    EXPECT_FALSE(fs::exists(legacy));
}

}  // namespace
}  // namespace velmora::test
