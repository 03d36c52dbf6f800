// The data folder on Windows: LOCALAPPDATA, else AppData\Local in the profile; non-ASCII profile
// names must survive the way from the environment to the files.
#include <gtest/gtest.h>

#include <regex>

#include "common/path_text.h"
#include "platform/system_paths.h"
#include "storage/activity_log.h"
#include "storage/preferences.h"
#include "storage/storage_init.h"
#include "storage/storage_paths.h"
#include "support/env_guard.h"
#include "support/fake_env.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

TEST(StoragePathsWindows, DataFolderLiesInLocalAppData) {
    StoragePaths p = compute_storage_paths(
        fake_env({{"LOCALAPPDATA", "D:\\Profiles\\Zo\xC3\xAB\\Local"}, {"XDG_DATA_HOME", "C:\\ignored"}}),
        L"C:\\Users\\zoe", L"C:\\Program Files\\Velmora");
    const fs::path data = L"D:\\Profiles\\Zo\u00EB\\Local\\velmora";
    EXPECT_EQ(p.DATA_ROOT, fs::path(L"D:\\Profiles\\Zo\u00EB\\Local"));
    EXPECT_EQ(p.DATA_DIR, data);
    EXPECT_EQ(p.QUARANTINE, data / L"quarantine");
    EXPECT_EQ(p.QUARANTINE_INDEX, data / L"quarantine" / L"index.json");
    EXPECT_EQ(p.SIGNATURES, data / L"signatures.json");
    EXPECT_EQ(p.LOG_FILE, data / L"velmora.log");
    EXPECT_EQ(p.PREFERENCES, data / L"preferences.json");
    EXPECT_EQ(p.REPORT_HISTORY, data / L"report_history.json");
    EXPECT_EQ(p.VENDOR_DIR, fs::path(L"C:\\Program Files\\Velmora\\vendor"));
}

TEST(StoragePathsWindows, WithoutLocalAppDataTheProfilesAppDataLocalServes) {
    const fs::path home = L"C:\\Users\\Zo\u00EB";
    const fs::path expected = home / L"AppData" / L"Local" / L"velmora";
    EXPECT_EQ(compute_storage_paths(fake_env({}), home, L"C:\\app").DATA_DIR, expected);
    // Empty counts as unset: an empty root would put the data folder in whatever the current folder is.
    EXPECT_EQ(compute_storage_paths(fake_env({{"LOCALAPPDATA", ""}}), home, L"C:\\app").DATA_DIR, expected);
}

TEST(StoragePathsWindows, ProcessPathsFollowTheSystemsLocalAppData) {
    // Wine, like Windows, sets LOCALAPPDATA for every process.
    auto local = env_value("LOCALAPPDATA");
    ASSERT_TRUE(local && !local->empty());
    EXPECT_EQ(storage_paths().DATA_DIR, path_from_text(*local) / L"velmora");
}

TEST(StoragePathsWindows, StorageWorksUnderANonAsciiLocalAppData) {
    TempDir temp;
    const fs::path root = temp / L"Zo\u00EB \u65E5\u672C" / L"AppData" / L"Local";
    ScopedEnv local("LOCALAPPDATA", path_to_text(root));
    set_storage_paths(compute_storage_paths(env_value, home_dir(), resource_dir()));
    const fs::path data = root / L"velmora";
    ASSERT_EQ(storage_paths().DATA_DIR, data);

    init_storage();
    EXPECT_TRUE(fs::is_directory(data / L"quarantine"));
    EXPECT_EQ(read_file(data / L"signatures.json"), "{\n  \"version\": 1,\n  \"hashes\": []\n}");
    log_info("Quarantined C:\\Users\\Zo\xC3\xAB\\a.exe");
    // The C runtime's local time in the log's own form.
    EXPECT_TRUE(
        std::regex_match(read_file(data / L"velmora.log"),
                         std::regex("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d,\\d{3} INFO Quarantined "
                                    "C:\\\\Users\\\\Zo\xC3\xAB\\\\a\\.exe\n")))
        << read_file(data / L"velmora.log");

    Json preferences = Json::object();
    preferences["language"] = "Indonesia";
    save_preferences(preferences);
    EXPECT_EQ(load_preferences(), preferences);
}

}  // namespace
}  // namespace velmora::test
