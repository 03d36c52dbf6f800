// ClamAV on Windows: where clamscan and freshclam are looked for, and the database option that the
// command always carries.
#include <gtest/gtest.h>

#include "common/path_text.h"
#include "scan/clamav.h"
#include "scan/scanner.h"
#include "support/data_dir_fixture.h"
#include "support/env_guard.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

// The expected order is the clamav and clamav\bin folders beside the executable, then clamav and
// dist\clamav under the resources folder, and last ClamAV in the given program folder.
TEST(ClamavLocationsWindows, BundledFoldersFirstThenProgramFiles) {
    for (const std::string tool : {"clamscan", "freshclam"}) {
        const fs::path exe = L"C:\\Apps\\Velmora";
        const fs::path res = L"C:\\Apps\\Velmora\\assets";
        const fs::path file = path_from_text(tool + ".exe");
        EXPECT_EQ(windows_clamav_locations(tool, exe, res, "D:\\Programme"),
                  (std::vector<fs::path>{exe / L"clamav" / file, exe / L"clamav" / L"bin" / file,
                                         res / L"clamav" / file, res / L"dist" / L"clamav" / file,
                                         fs::path(L"D:\\Programme") / L"ClamAV" / file}));
        // Both an absent and an empty program folder value make C:/Program Files the last
        // candidate.
        for (const std::optional<std::string>& unset :
             {std::optional<std::string>(), std::optional<std::string>("")}) {
            EXPECT_EQ(windows_clamav_locations(tool, exe, res, unset).back(),
                      fs::path(L"C:/Program Files") / L"ClamAV" / file);
        }
    }
}

// PATH points at an empty bin folder under the test root, so only files the test writes there are
// found on the path.
class ClamavWindows : public DataDirTest {
  protected:
    ClamavWindows() : path_(std::make_unique<ScopedEnv>("PATH", path_to_text(root_ / L"bin"))) {
        fs::create_directories(root_ / L"bin");
    }
    std::unique_ptr<ScopedEnv> path_;
};

TEST_F(ClamavWindows, ToolsAreFoundOnThePathThenUnderProgramFiles) {
    // The é in the folder name checks that non-ASCII paths pass through the environment and
    // path_to_text.
    fs::path programs = root_ / L"Program Files \u00E9";
    ScopedEnv program_files("ProgramFiles", path_to_text(programs));
    EXPECT_EQ(find_clamscan_executable(), std::nullopt);
    EXPECT_EQ(Scanner::find_clamscan(), std::nullopt);

    // An installed copy under ProgramFiles is found once PATH has none.
    fs::path installed = root_.write(L"Program Files \u00E9\\ClamAV\\clamscan.exe", "");
    root_.write(L"Program Files \u00E9\\ClamAV\\freshclam.exe", "");
    EXPECT_EQ(find_clamscan_executable(), installed);
    EXPECT_EQ(find_clamav_tool("freshclam"), programs / L"ClamAV" / L"freshclam.exe");

    // A clamscan on PATH is preferred over the Program Files copy. equivalent is used because the
    // returned spelling may differ.
    fs::path on_path = root_.write(L"bin\\clamscan.exe", "");
    auto found = find_clamscan_executable();
    ASSERT_TRUE(found);
    EXPECT_TRUE(fs::equivalent(*found, on_path));
}

TEST_F(ClamavWindows, CommandAlwaysNamesTheDataFoldersDatabaseEvenWhenItIsEmpty) {
    fs::path clamscan = L"C:\\Program Files\\ClamAV\\clamscan.exe";
    fs::path file = root_.write(L"Downloads\\r\u00E9sum\u00E9.exe", "MZ");
    fs::path database = paths().DATA_DIR / L"clamav-db";
    // The database folder does not exist yet. Building the command creates it, and the command
    // names it even with no signatures inside.
    ASSERT_FALSE(fs::exists(database));

    std::vector<std::string> command = clamav_command(clamscan, file);
    EXPECT_EQ(command,
              (std::vector<std::string>{path_to_text(clamscan), "--database=" + path_to_text(database),
                                        "--infected", "--no-summary", path_to_text(file)}));
    EXPECT_TRUE(fs::is_directory(database));
    EXPECT_EQ(clamav_database_dir(), database);
}

}  // namespace
}  // namespace velmora::test
