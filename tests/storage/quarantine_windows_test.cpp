// The quarantine on Windows: UTF-16 names through the index's UTF-8 text, and files that another
// program holds open.
#include <gtest/gtest.h>

#include <regex>

#include "common/path_text.h"
#include "storage/quarantine.h"
#include "support/data_dir_fixture.h"
#include "support/held_open.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

class QuarantineWindows : public DataDirTest {};

TEST_F(QuarantineWindows, NonAsciiFileGoesInAndComesBackUnderItsName) {
    fs::path file = root_.write(L"Downloads\\r\u00E9sum\u00E9 \u65E5\u672C.exe", "payload");
    fs::path stored = quarantine_file(file, "ab12");
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(stored.parent_path(), paths().QUARANTINE);
    EXPECT_TRUE(std::regex_match(
        path_to_text(stored.filename()),
        std::regex("\\d{8}-\\d{6}_r\xC3\xA9sum\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC\\.exe\\.quarantined")))
        << path_to_text(stored.filename());
    EXPECT_EQ(read_file(stored), "payload");

    QuarantineIndex index = load_quarantine_index();
    ASSERT_EQ(index.size(), 1u);
    EXPECT_EQ(index[0].stored_name, path_to_text(stored.filename()));
    EXPECT_EQ(index[0].original, path_to_text(file));
    EXPECT_NE(index[0].original.find("\\Downloads\\"), std::string::npos);
    // Stored escaped, so the file is plain ASCII whatever the names.
    std::string text = read_file(paths().QUARANTINE_INDEX);
    EXPECT_NE(text.find("r\\u00e9sum\\u00e9 \\u65e5\\u672c.exe"), std::string::npos) << text;

    EXPECT_EQ(quarantine_previous_path(stored, index), file);
    restore_from_quarantine(stored, quarantine_previous_path(stored, index));
    EXPECT_EQ(read_file(file), "payload");
    EXPECT_TRUE(load_quarantine_index().empty());
}

TEST_F(QuarantineWindows, FileHeldOpenByAnotherProgramStaysWhereItIs) {
    fs::path file = root_.write(L"Downloads\\busy.exe", "payload");
    {
        // Opened without delete sharing, as programs usually open their files.
        HeldOpen held(file, FILE_SHARE_READ | FILE_SHARE_WRITE);
        ASSERT_TRUE(held.ok());
        EXPECT_THROW(quarantine_file(file, ""), fs::filesystem_error);
    }
    EXPECT_EQ(read_file(file), "payload");
    EXPECT_TRUE(load_quarantine_index().empty());
    EXPECT_TRUE(fs::is_empty(paths().QUARANTINE));
}

}  // namespace
}  // namespace velmora::test
