/*
 * Tests how the data paths follow the environment and home folder, and that paths held by
 * reference keep their values while new ones are set. Also tests that init_storage creates the
 * folders, seeds the signatures only once, fixes the log destination once even when two threads
 * race, and throws when the data folder cannot be made.
 */
#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "storage/activity_log.h"
#include "storage/json_file.h"
#include "storage/storage_init.h"
#include "support/data_dir_fixture.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

// The map is captured by value, so the returned lookup stays valid after the argument is gone; a
// name not in the map reads as unset.
EnvLookup fake_env(std::map<std::string, std::string> values) {
    return [values](const std::string& name) -> std::optional<std::string> {
        auto it = values.find(name);
        return it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
}

#ifndef _WIN32
TEST(StoragePaths, DataRootFollowsXdgDataHomeUnlessUnsetOrEmpty) {
    struct Case {
        std::map<std::string, std::string> env;
        fs::path root;
    };
    // An empty XDG_DATA_HOME falls back to home/.local/share just as an unset one does.
    const Case cases[] = {
        {{{"XDG_DATA_HOME", "/x/data"}}, "/x/data"},
        {{{"XDG_DATA_HOME", ""}}, "/home/u/.local/share"},
        {{}, "/home/u/.local/share"},
    };
    for (const auto& c : cases) {
        StoragePaths p = compute_storage_paths(fake_env(c.env), "/home/u", "/opt/velmora/assets");
        EXPECT_EQ(p.DATA_ROOT, c.root);
        EXPECT_EQ(p.DATA_DIR, c.root / "velmora");
        EXPECT_EQ(p.QUARANTINE_INDEX, c.root / "velmora" / "quarantine" / "index.json");
        EXPECT_EQ(p.SIGNATURES, c.root / "velmora" / "signatures.json");
        EXPECT_EQ(p.LOG_FILE, c.root / "velmora" / "velmora.log");
        EXPECT_EQ(p.PREFERENCES, c.root / "velmora" / "preferences.json");
        EXPECT_EQ(p.REPORT_HISTORY, c.root / "velmora" / "report_history.json");
        // The vendor folder comes from the resource folder alone, whatever the environment says.
        EXPECT_EQ(p.VENDOR_DIR, fs::path("/opt/velmora/assets/vendor"));
    }
}
#endif

// A worker that holds the paths (or one of them) while the paths are chosen anew keeps reading
// the paths it was given, whole, never a half-overwritten object.
TEST(StoragePaths, PathsHeldWhileNewOnesAreChosenStayAsTheyWere) {
    // `before` is a copy, while `held` and `held_quarantine` refer into the current object; both
    // must still read the old values after the swap below.
    const StoragePaths before = storage_paths();
    const StoragePaths& held = storage_paths();
    const fs::path& held_quarantine = storage_paths().QUARANTINE;
    StoragePaths other = compute_storage_paths(fake_env({}), "/elsewhere", "/elsewhere/assets");
    set_storage_paths(other);
    EXPECT_EQ(storage_paths().QUARANTINE, other.QUARANTINE);
    EXPECT_EQ(held.QUARANTINE, before.QUARANTINE);
    EXPECT_EQ(held.LOG_FILE, before.LOG_FILE);
    EXPECT_EQ(held_quarantine, before.QUARANTINE);
    // Restores the paths so later tests in this process see the originals.
    set_storage_paths(before);
}

class InitStorage : public test::DataDirTest {};

TEST_F(InitStorage, CreatesTheFoldersAndSeedsTheSignaturesOnce) {
    init_storage();
    EXPECT_TRUE(fs::is_directory(paths().QUARANTINE));
    EXPECT_EQ(test::read_file(paths().SIGNATURES), "{\n  \"version\": 1,\n  \"hashes\": []\n}");

    // A signatures file that already exists is kept as it is, not seeded again.
    test::write_file(paths().SIGNATURES, R"({"version": 3, "hashes": ["ab"]})");
    init_storage();
    EXPECT_EQ(test::read_file(paths().SIGNATURES), R"({"version": 3, "hashes": ["ab"]})");
}

TEST_F(InitStorage, TheLogDestinationIsSetOnceEvenWhenTwoThreadsRace) {
    // The destination can be set only once per process, so the race can be tested only if no
    // earlier test has set it.
    if (log_destination()) {
        GTEST_SKIP() << "an earlier test in this process chose the log already";
    }
    std::thread a(init_storage), b(init_storage);
    a.join();
    b.join();
    ASSERT_EQ(log_destination(), paths().LOG_FILE);
    log_info("one record after a racing start");
    std::string log = test::read_file(paths().LOG_FILE);
    // Exactly one line shows the log holds only this record.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;

    // A later call with another data folder leaves the log where it is.
    fs::path first_log = paths().LOG_FILE;
    set_storage_paths(compute_storage_paths(fake_env({{"XDG_DATA_HOME", (root_ / "other").string()}}), home(),
                                            root_ / "resources"));
    init_storage();
    EXPECT_EQ(log_destination(), first_log);
}

TEST_F(InitStorage, FailsWhenTheDataFolderCannotBeCreated) {
    // A regular file where the data folder belongs makes folder creation fail with a
    // filesystem_error.
    fs::create_directories(paths().DATA_ROOT);
    test::write_file(paths().DATA_DIR, "a file where the folder belongs");
    EXPECT_THROW(init_storage(), fs::filesystem_error);
}

}  // namespace
}  // namespace velmora
