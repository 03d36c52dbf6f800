/*
 * Tests migrate_legacy_data, which merges the data folders left under DATA_ROOT by two earlier
 * names into DATA_DIR. Each test builds both trees with put, runs the migration and checks which
 * copy survives. Plain files conflict by modification time, and the current copy wins a tie.
 * Folders merge entry by entry. Logs are decided by whether the current log has content. An entry
 * that cannot move stays in the old folder for a later run: a folder facing a file, a link facing
 * a folder, or a file in a read-only folder.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "storage/legacy_migration.h"
#include "support/data_dir_fixture.h"
#include "support/unprivileged.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

// legacy names a folder under DATA_ROOT, beside the data folder, and uses the first earlier name
// by default.
class LegacyMigration : public test::DataDirTest {
  protected:
    fs::path legacy(const char* name = "corvix") { return paths().DATA_ROOT / name; }
    // The modification time is set after the write, because the write itself would refresh it and
    // the migration compares these times.
    fs::path put(const fs::path& file, std::string_view content, long long mtime) {
        fs::create_directories(file.parent_path());
        test::write_file(file, content);
        test::set_mtime(file, mtime);
        return file;
    }
};

// Three outcomes from one tree. The legacy file at 2000 beats the current one at 1000 and replaces
// it. At 1500 against 1500 the current file stays. A file found only in the old folder simply
// moves. The old folder is gone afterwards, so the losing copies are not kept anywhere.
TEST_F(LegacyMigration, TheNewerCopyWinsAndEqualTimesKeepTheCurrentFile) {
    put(legacy() / "preferences.json", "legacy newer", 2000);
    put(paths().DATA_DIR / "preferences.json", "current older", 1000);
    put(legacy() / "report_history.json", "legacy same time", 1500);
    put(paths().DATA_DIR / "report_history.json", "current same time", 1500);
    put(legacy() / "zolmi-only.txt", "moved", 100);

    migrate_legacy_data();
    EXPECT_EQ(test::read_file(paths().DATA_DIR / "preferences.json"), "legacy newer");
    EXPECT_EQ(test::read_file(paths().DATA_DIR / "report_history.json"), "current same time");
    EXPECT_EQ(test::read_file(paths().DATA_DIR / "zolmi-only.txt"), "moved");
    EXPECT_FALSE(fs::exists(legacy()));
}

// Both earlier folders feed the same target. index.json at 4000 beats the legacy one at 3000.
// Stored files with different names from both sources end up side by side. A sub-folder with no
// current counterpart moves whole.
TEST_F(LegacyMigration, FoldersMergeEntryByEntryAndBothOldNamesAreMerged) {
    put(legacy() / "quarantine" / "index.json", "old index", 3000);
    put(legacy() / "quarantine" / "1_a.exe.quarantined", "a", 3000);
    put(paths().QUARANTINE / "index.json", "new index", 4000);
    put(paths().QUARANTINE / "2_b.exe.quarantined", "b", 4000);
    put(legacy("zolmi_secure") / "quarantine" / "3_c.exe.quarantined", "c", 1);
    put(legacy("zolmi_secure") / "clamav-db" / "main.cvd", "db", 1);

    migrate_legacy_data();
    EXPECT_EQ(test::read_file(paths().QUARANTINE / "index.json"), "new index");
    for (const char* name : {"1_a.exe.quarantined", "2_b.exe.quarantined", "3_c.exe.quarantined"}) {
        EXPECT_TRUE(fs::exists(paths().QUARANTINE / name)) << name;
    }
    EXPECT_EQ(test::read_file(paths().DATA_DIR / "clamav-db" / "main.cvd"), "db");
    EXPECT_FALSE(fs::exists(legacy()));
    EXPECT_FALSE(fs::exists(legacy("zolmi_secure")));
}

// A legacy folder that meets a current file of the same name is left alone on both sides, even
// though the folder's time of 5000 is newer than 1.
TEST_F(LegacyMigration, AFolderMeetingAFileLosesNeither) {
    put(legacy() / "quarantine" / "x", "inside", 5000);
    put(paths().DATA_DIR / "quarantine", "a file named like the folder", 1);
    migrate_legacy_data();
    EXPECT_EQ(test::read_file(paths().DATA_DIR / "quarantine"), "a file named like the folder");
    EXPECT_EQ(test::read_file(legacy() / "quarantine" / "x"), "inside");
}

// Logs ignore times. The old log becomes the current log only when the current one is absent or
// empty. Otherwise it is kept beside it in DATA_DIR under its old name, and an empty old log is
// deleted.
TEST_F(LegacyMigration, OldLogsAreAdoptedOnlyWhenTheCurrentLogIsMissingOrEmpty) {
    struct Case {
        const char* old_log;      // content of corvix.log, or null for none
        const char* current_log;  // content of velmora.log, or null for none
        const char* expect_current;
        bool expect_old_kept;
    };
    const Case cases[] = {
        {"old records\n", "", "old records\n", false},
        {"old records\n", nullptr, "old records\n", false},
        {"old records\n", "new records\n", "new records\n", true},
        {"", "new records\n", "new records\n", false},  // an empty old log is deleted
    };
    for (const auto& c : cases) {
        // Clears the data folder so a log left by the previous case cannot decide this one.
        fs::remove_all(paths().DATA_DIR);
        fs::create_directories(paths().DATA_DIR);
        if (c.old_log) {
            put(legacy() / "corvix.log", c.old_log, 10);
        }
        if (c.current_log) {
            put(paths().DATA_DIR / "velmora.log", c.current_log, 20);
        }
        migrate_legacy_data();
        EXPECT_EQ(test::read_file(paths().DATA_DIR / "velmora.log"), c.expect_current) << c.old_log;
        EXPECT_EQ(fs::exists(paths().DATA_DIR / "corvix.log"), c.expect_old_kept) << c.old_log;
    }
}

// The log of either earlier name, arriving with its folder, becomes the current log, and the
// records of this run follow the old ones in it.
TEST_F(LegacyMigration, TheOldLogOfEitherNameBecomesTheLogThisRunWritesTo) {
    // The log destination is chosen once in a process, so after an earlier choice init_storage
    // would not point it at LOG_FILE.
    if (log_destination()) {
        GTEST_SKIP() << "an earlier test in this process chose the log file";
    }
    put(legacy("zolmi_secure") / "zolmi_secure.log", "2024-05-01 10:00:00,000 INFO older records\n", 10);
    migrate_legacy_data();
    EXPECT_FALSE(fs::exists(paths().DATA_DIR / "zolmi_secure.log"));
    // init_storage runs after migration, so it opens the adopted file. The old text must still
    // start at offset 0 with this run's record after it, so the log is appended to and not
    // truncated.
    init_storage();
    ASSERT_EQ(log_destination(), paths().LOG_FILE);
    log_info("marker-adopted this run");
    std::string text = test::read_file(paths().LOG_FILE);
    EXPECT_EQ(text.rfind("2024-05-01 10:00:00,000 INFO older records\n", 0), 0u) << text;
    EXPECT_NE(text.find(" INFO marker-adopted this run\n"), std::string::npos) << text;
}

// The link is treated as a link and not followed, so the target's contents are not touched. It
// meets a real folder of the same name in DATA_DIR, so it stays where it is.
TEST_F(LegacyMigration, ALinkInTheOldFolderMovesAsALinkAndItsTargetStays) {
    fs::path outside = root_ / "outside";
    put(outside / "keep.txt", "keep", 1);
    fs::create_directories(legacy());
    fs::create_directory_symlink(outside, legacy() / "linked");
    fs::create_directories(paths().DATA_DIR / "linked");
    migrate_legacy_data();
    EXPECT_EQ(test::read_file(outside / "keep.txt"), "keep");
    EXPECT_TRUE(fs::is_symlink(legacy() / "linked"));  // a link meets a folder: left alone
}

#ifndef _WIN32
// The tree is handed to an unprivileged account before the migration runs through run_in_child, so
// read-only permissions bind it. The first run moves free.txt but not the file inside the
// read-only folder. Once write access returns, a second run moves that file and removes the old
// folder.
TEST_F(LegacyMigration, AFileThatCannotMoveStaysAndMovesOnALaterStart) {
    put(legacy() / "quarantine" / "locked.quarantined", "locked", 1);
    put(legacy() / "free.txt", "free", 1);
    fs::create_directories(paths().DATA_DIR);
    // The old folder's sub-folder is read-only for the user running the program.
    for (const auto& p : {paths().DATA_ROOT, paths().DATA_DIR, legacy(), legacy() / "quarantine",
                          legacy() / "quarantine" / "locked.quarantined", legacy() / "free.txt"}) {
        ASSERT_EQ(::chown(p.c_str(), test::unprivileged_uid(), test::unprivileged_gid()), 0);
    }
    ASSERT_EQ(::chown(root_.path().c_str(), test::unprivileged_uid(), test::unprivileged_gid()), 0);
    // Owner-only access on root_ keeps the tree reachable for the new owner.
    fs::permissions(root_.path(), fs::perms::owner_all);
    // Without write access to the folder, entries cannot be unlinked from it, so its file cannot
    // move out.
    fs::permissions(legacy() / "quarantine", fs::perms::owner_read | fs::perms::owner_exec);

    auto migrate = [] {
        migrate_legacy_data();
        return 0;
    };
    ASSERT_EQ(test::run_in_child(migrate), 0);
    EXPECT_EQ(test::read_file(paths().DATA_DIR / "free.txt"), "free");
    EXPECT_TRUE(fs::exists(legacy() / "quarantine" / "locked.quarantined"));

    fs::permissions(legacy() / "quarantine", fs::perms::owner_all);
    ASSERT_EQ(test::run_in_child(migrate), 0);
    EXPECT_EQ(test::read_file(paths().QUARANTINE / "locked.quarantined"), "locked");
    EXPECT_FALSE(fs::exists(legacy()));
}
#endif

}  // namespace
}  // namespace velmora
