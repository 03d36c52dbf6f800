#include <gtest/gtest.h>

#include <regex>

#include "common/time_text.h"

namespace velmora {
namespace {

TEST(TimeText, FormsWithLeadingZeros) {
    auto when = Clock::now();
    EXPECT_TRUE(
        std::regex_match(local_time_text(when), std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})")));
    EXPECT_TRUE(std::regex_match(compact_stamp(when), std::regex(R"(\d{8}-\d{6})")));
    EXPECT_TRUE(
        std::regex_match(log_time_text(when), std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2},\d{3})")));
}

TEST(TimeText, IsoTimeDropsAZeroFractionAndParsesBack) {
    auto whole = std::chrono::time_point_cast<std::chrono::seconds>(Clock::now());
    std::string plain = iso_local_time(whole);
    EXPECT_TRUE(std::regex_match(plain, std::regex(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2})"))) << plain;

    auto with_fraction = whole + std::chrono::microseconds(5);
    std::string text = iso_local_time(with_fraction);
    EXPECT_EQ(text, plain + ".000005");

    Clock::time_point parsed;
    ASSERT_TRUE(parse_iso_local_time(text, parsed));
    EXPECT_EQ(std::chrono::time_point_cast<std::chrono::microseconds>(parsed),
              std::chrono::time_point_cast<std::chrono::microseconds>(with_fraction));
}

TEST(TimeText, RejectsWhatIsNoTime) {
    Clock::time_point parsed;
    for (const char* text :
         {"", "yesterday", "2025-13-01T00:00:00", "2025-01-01T00:00:00.abc", "2025-01-01X00:00:00"}) {
        EXPECT_FALSE(parse_iso_local_time(text, parsed)) << text;
    }
}

}  // namespace
}  // namespace velmora
