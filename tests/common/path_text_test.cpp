#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "common/path_text.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

#ifndef _WIN32
// Names are bytes on Linux: every one must survive the trip through JSON text unchanged.
TEST(PathText, EveryLinuxNameRoundTripsThroughJson) {
    const std::string cases[] = {
        "/home/u/plain.txt",
        "/home/u/caf\xc3\xa9.txt",           // valid UTF-8
        "/home/u/latin1-\xe9t\xe9.exe",      // invalid UTF-8 bytes
        "/home/u/line\nbreak.bat",           // a newline inside a name
        "/home/u/\xff\xfe\x80",              // nothing but invalid bytes
        "/home/u/\xee\xbe\x81-private.txt",  // valid UTF-8 of the escape range itself
        "/home/u/cut-\xe2\x82",              // a sequence cut short at the end
        "/home/u/overlong-\xc0\xaf",         // an overlong form of '/'
        "/home/u/\xed\xa0\x80-surrogate",    // an encoded surrogate
    };
    for (const auto& raw : cases) {
        fs::path original(raw);
        std::string text = path_to_text(original);
        std::string stored = nlohmann::ordered_json(text).dump(-1, ' ', true);  // throws on invalid UTF-8
        std::string read_back = nlohmann::ordered_json::parse(stored).get<std::string>();
        EXPECT_EQ(path_from_text(read_back).native(), raw) << stored;
    }
}

TEST(PathText, ValidUtf8IsKeptAsItIs) {
    EXPECT_EQ(path_to_text(fs::path("/tmp/caf\xc3\xa9 \xe2\x82\xac.txt")),
              "/tmp/caf\xc3\xa9 \xe2\x82\xac.txt");
}
#endif

TEST(PathText, FileNameText) {
    EXPECT_EQ(file_name_text(fs::path("a") / "b" / "report.exe"), "report.exe");
}

}  // namespace
}  // namespace velmora
