// Paths as text on Windows: UTF-16 names and their UTF-8 form. MinGW's std::filesystem reads a
// narrow string in the ANSI code page, so every conversion must go through these functions.
#include <gtest/gtest.h>

#include "common/path_text.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

TEST(PathTextWindows, Utf16NamesAndTheirUtf8TextRoundTrip) {
    const std::vector<std::pair<std::wstring, std::string>> cases{
        {L"C:\\Users\\ana\\report.docx", "C:\\Users\\ana\\report.docx"},
        {L"C:\\Users\\Zo\u00EB\\r\u00E9sum\u00E9.txt", "C:\\Users\\Zo\xC3\xAB\\r\xC3\xA9sum\xC3\xA9.txt"},
        {L"D:\\\u65E5\u672C\\\u30D5\u30A1\u30A4\u30EB",
         "D:\\\xE6\x97\xA5\xE6\x9C\xAC\\\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB"},
        // Outside the basic plane: a surrogate pair in UTF-16, four bytes in UTF-8.
        {L"E:\\\U0001F600.png", "E:\\\xF0\x9F\x98\x80.png"},
    };
    for (const auto& [wide, utf8] : cases) {
        EXPECT_EQ(path_to_text(fs::path(wide)), utf8);
        EXPECT_EQ(path_from_text(utf8).native(), wide);
        EXPECT_EQ(utf8_to_wide(utf8), wide);
        EXPECT_EQ(wide_to_utf8(wide), utf8);
    }
    EXPECT_EQ(path_to_text(fs::path()), "");
    EXPECT_TRUE(path_from_text("").empty());
    EXPECT_EQ(file_name_text(fs::path(L"C:\\Users\\Zo\u00EB\\r\u00E9sum\u00E9.txt")),
              "r\xC3\xA9sum\xC3\xA9.txt");
}

TEST(PathTextWindows, InvalidUtf8BecomesReplacementCharacters) {
    EXPECT_EQ(path_from_text("bad\xFF"
                             "byte")
                  .native(),
              L"bad\uFFFDbyte");
}

}  // namespace
}  // namespace velmora::test
