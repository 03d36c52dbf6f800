// OneDrive Files On-Demand on Windows: the roots, their normal form, and the online-only test.
// Wine cannot set the OFFLINE or RECALL bits, so the attribute bits come through the reader seam;
// the real reader is checked on bits Wine does keep.
#include <windows.h>

#include <gtest/gtest.h>

#include "common/path_text.h"
#include "scan/onedrive.h"
#include "support/fake_env.h"
#include "support/held_open.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

TEST(OneDriveWindows, NormalFormIsAbsoluteCollapsedBackslashedAndLowerCase) {
    const std::vector<std::pair<fs::path, std::string>> cases{
        {L"C:/Users/Ana/OneDrive/./Docs/../Report.DOCX", "c:\\users\\ana\\onedrive\\report.docx"},
        {L"C:\\Users\\ANA\\OneDrive - Contoso\\", "c:\\users\\ana\\onedrive - contoso"},
        {L"C:\\Users\\\u00C9MILE\\OneDrive\\\u00C4rger.txt",
         "c:\\users\\\xC3\xA9mile\\onedrive\\\xC3\xA4rger.txt"},
        {L"C:\\", "c:\\"},
    };
    for (const auto& [path, normal] : cases) {
        EXPECT_EQ(normalize_onedrive_path(path), normal) << path_to_text(path);
    }
    // A relative path is taken from the current folder.
    EXPECT_EQ(normalize_onedrive_path(L"OneDrive\\File.txt"),
              normalize_onedrive_path(fs::current_path() / L"OneDrive" / L"File.txt"));
}

TEST(OneDriveWindows, RootsComeFromTheVariablesAndTheProfileFolder) {
    TempDir home;
    fs::create_directories(home / L"OneDrive - Contoso");
    fs::create_directories(home / L"OneDriveX");
    fs::create_directories(home / L"onedrive-lower");
    fs::create_directories(home / L"Documents");
    home.write(L"OneDrive.txt", "a file, not a folder");
    const std::string base = normalize_onedrive_path(home.path());

    std::set<std::string> roots =
        compute_onedrive_roots(fake_env({{"OneDrive", "D:\\Cloud\\Personal\\"},
                                         {"OneDriveConsumer", ""},
                                         {"OneDriveCommercial", "E:/Work/OneDrive - Contoso"},
                                         {"OneDriveOther", "F:\\not a root"}}),
                               home.path());
    std::set<std::string> expected{"d:\\cloud\\personal", "e:\\work\\onedrive - contoso", base + "\\onedrive",
                                   base + "\\onedrive - contoso", base + "\\onedrivex"};
    EXPECT_EQ(roots, expected);

    // The profile's own folder named again in another spelling is kept once.
    roots = compute_onedrive_roots(fake_env({{"OneDrive", path_to_text(home / L"ONEDRIVE")}}), home.path());
    EXPECT_EQ(roots.count(base + "\\onedrive"), 1u);
    EXPECT_EQ(roots.size(), 3u);
}

TEST(OneDriveWindows, ProfileThatCannotBeListedStillGivesItsOneDriveFolder) {
    TempDir temp;
    std::set<std::string> roots = compute_onedrive_roots(fake_env({}), temp / L"missing");
    EXPECT_EQ(roots, std::set<std::string>{normalize_onedrive_path(temp / L"missing" / L"OneDrive")});
}

class OneDriveOnlineOnlyWindows : public ::testing::Test {
  protected:
    // The bits reported for each file; files not listed cannot be read.
    AttributeReader reader() {
        return [this](const fs::path& path) -> std::optional<std::uint32_t> {
            ++reads;
            auto it = bits.find(normalize_onedrive_path(path));
            return it == bits.end() ? std::nullopt : std::optional<std::uint32_t>(it->second);
        };
    }
    bool online_only(const fs::path& path) { return onedrive_online_only(path, roots, reader()); }

    std::set<std::string> roots{"c:\\users\\ana\\onedrive", "d:\\cloud"};
    std::map<std::string, std::uint32_t> bits;
    int reads = 0;
};

TEST_F(OneDriveOnlineOnlyWindows, AnyOfTheThreeCloudBitsMakesAFileOnlineOnly) {
    const std::vector<std::pair<std::uint32_t, bool>> cases{
        {FILE_ATTRIBUTE_OFFLINE, true},
        {0x40000, true},   // FILE_ATTRIBUTE_RECALL_ON_OPEN
        {0x400000, true},  // FILE_ATTRIBUTE_RECALL_ON_DATA_ACCESS
        {FILE_ATTRIBUTE_ARCHIVE | 0x400000, true},
        {FILE_ATTRIBUTE_ARCHIVE, false},
        {0x80000, false},   // pinned: kept on the device
        {0x100000, false},  // unpinned alone: not (yet) moved to the cloud
        {0, false},
    };
    for (const auto& [value, expected] : cases) {
        bits["c:\\users\\ana\\onedrive\\report.docx"] = value;
        EXPECT_EQ(online_only(L"C:/Users/Ana/OneDrive/Report.docx"), expected) << std::hex << value;
    }
}

TEST_F(OneDriveOnlineOnlyWindows, OnlyPathsUnderARootHaveTheirBitsRead) {
    bits["c:\\users\\ana\\onedrivex\\a.txt"] = FILE_ATTRIBUTE_OFFLINE;
    bits["c:\\users\\ana\\documents\\a.txt"] = FILE_ATTRIBUTE_OFFLINE;
    bits["d:\\cloud"] = FILE_ATTRIBUTE_OFFLINE;
    bits["d:\\cloud\\sub\\deep.txt"] = FILE_ATTRIBUTE_OFFLINE;
    EXPECT_FALSE(online_only(L"C:\\Users\\Ana\\OneDriveX\\a.txt"));
    EXPECT_FALSE(online_only(L"C:\\Users\\Ana\\Documents\\a.txt"));
    EXPECT_EQ(reads, 0);
    EXPECT_TRUE(online_only(L"D:\\CLOUD"));
    EXPECT_TRUE(online_only(L"d:\\cloud\\sub\\..\\sub\\deep.txt"));
    // Bits that cannot be read do not make a file online-only.
    EXPECT_FALSE(online_only(L"D:\\Cloud\\unreadable.txt"));
    EXPECT_EQ(onedrive_online_only(L"D:\\Cloud\\sub\\deep.txt", {}, reader()), false);
}

TEST(OneDriveWindows, RealReaderGivesTheSystemsBitsWithoutOpeningTheFile) {
    TempDir temp;
    fs::path file = temp.write(L"r\u00E9sum\u00E9.docx", "content");
    ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY));
    // Held without any sharing: reading the attributes must not need an open handle.
    HeldOpen exclusive(file, 0);
    ASSERT_TRUE(exclusive.ok());
    auto attributes = read_file_attributes(file);
    exclusive.close();
    ASSERT_TRUE(attributes);
    EXPECT_TRUE(*attributes & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_TRUE(*attributes & FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(*attributes &
                 (ATTRIBUTE_OFFLINE | ATTRIBUTE_RECALL_ON_OPEN | ATTRIBUTE_RECALL_ON_DATA_ACCESS));
    SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);

    EXPECT_EQ(read_file_attributes(temp / L"missing.docx"), std::nullopt);
    std::set<std::string> roots{normalize_onedrive_path(temp.path())};
    EXPECT_FALSE(onedrive_online_only(file, roots, read_file_attributes));
    EXPECT_FALSE(onedrive_online_only(temp / L"missing.docx", roots, read_file_attributes));
}

}  // namespace
}  // namespace velmora::test
