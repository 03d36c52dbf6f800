/*
 * Checks format_count's comma grouping, including negative numbers and both ends of std::int64_t,
 * and checks seconds_text's trimmed decimal seconds.
 */
#include "common/count_text.h"

#include <gtest/gtest.h>

#include <limits>

#include "common/time_text.h"

namespace velmora {
namespace {

TEST(CountText, CommasBetweenGroupsOfThree) {
    struct Case {
        std::int64_t count;
        const char* text;
    };
    for (const Case& c : {Case{0, "0"}, Case{999, "999"}, Case{1000, "1,000"}, Case{12345, "12,345"},
                          Case{100000, "100,000"}, Case{1234567, "1,234,567"}, Case{-1234, "-1,234"},
                          Case{std::numeric_limits<std::int64_t>::max(), "9,223,372,036,854,775,807"},
                          Case{std::numeric_limits<std::int64_t>::min(), "-9,223,372,036,854,775,808"}}) {
        EXPECT_EQ(format_count(c.count), c.text);
    }
}

TEST(SecondsText, WholeAndPartSeconds) {
    using std::chrono::milliseconds;
    // A whole number keeps no decimal point; otherwise trailing zeros go and leading ones stay, as
    // in 1250 ms giving "1.25" and 5 ms giving "0.005".
    EXPECT_EQ(seconds_text(milliseconds(900000)), "900");
    EXPECT_EQ(seconds_text(milliseconds(300)), "0.3");
    EXPECT_EQ(seconds_text(milliseconds(1250)), "1.25");
    EXPECT_EQ(seconds_text(milliseconds(5)), "0.005");
}

}  // namespace
}  // namespace velmora
