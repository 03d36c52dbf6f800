/*
 * Pins the local time zone through TZ and checks every text form of one known instant: plain,
 * compact, log with milliseconds, and ISO with microseconds. It also checks that
 * parse_iso_local_time reads the ISO forms back to the same instant and rejects malformed text.
 * The tests that use Clock::now() only check the shape of the text.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <regex>

#include "common/time_text.h"
#include "support/env_guard.h"

namespace velmora {
namespace {

// A fixed time zone for the life of the object (5 h 30 min east of UTC, no summer time), so a
// known instant has one known local text.
class FixedTimeZone {
  public:
    // In the POSIX TZ syntax the negative offset means east of UTC; reset() makes the C library
    // read the new value.
    FixedTimeZone() : tz_("TZ", "IST-5:30") { reset(); }
    ~FixedTimeZone() { reset(); }
    FixedTimeZone(const FixedTimeZone&) = delete;
    FixedTimeZone& operator=(const FixedTimeZone&) = delete;

  private:
    // localtime keeps the zone it last read until tzset runs again.
    static void reset() {
#ifdef _WIN32
        _tzset();
#else
        tzset();
#endif
    }
    test::ScopedEnv tz_;
};

// 2025-01-31 08:35:09.123456 UTC, which is 14:05:09 local time in that zone.
Clock::time_point known_instant() {
    // The microsecond part shows how each form treats fractions: the log form keeps 123 ms and the
    // ISO form keeps all six digits.
    return Clock::time_point(std::chrono::seconds(1738312509)) + std::chrono::microseconds(123456);
}

TEST(TimeText, EveryFormOfAKnownInstantInAFixedTimeZone) {
    FixedTimeZone zone;
    const Clock::time_point when = known_instant();
    EXPECT_EQ(local_time_text(when), "2025-01-31 14:05:09");
    EXPECT_EQ(compact_stamp(when), "20250131-140509");
    EXPECT_EQ(log_time_text(when), "2025-01-31 14:05:09,123");
    EXPECT_EQ(iso_local_time(when), "2025-01-31T14:05:09.123456");
    // Cut to whole seconds, the ISO form writes no fraction at all.
    EXPECT_EQ(iso_local_time(std::chrono::time_point_cast<std::chrono::seconds>(when)),
              "2025-01-31T14:05:09");
    // Leading zeros in every field.
    EXPECT_EQ(local_time_text(Clock::time_point(std::chrono::seconds(1704067200 - 19800 + 3723))),
              "2024-01-01 01:02:03");
#ifndef _WIN32  // Windows has no local time before 1970
    // The instant -19800000 ms is local midnight at the epoch in this zone, so one millisecond
    // less must borrow a whole second and print 999, not a negative fraction.
    EXPECT_EQ(log_time_text(Clock::time_point(std::chrono::milliseconds(-19800000 - 1))),
              "1969-12-31 23:59:59,999");
#endif

    Clock::time_point parsed;
    ASSERT_TRUE(parse_iso_local_time("2025-01-31T14:05:09.123456", parsed));
    EXPECT_EQ(parsed, when);
    // The parser also takes a space for the T and no fraction.
    ASSERT_TRUE(parse_iso_local_time("2025-01-31 14:05:09", parsed));
    EXPECT_EQ(parsed, std::chrono::time_point_cast<std::chrono::seconds>(when));
}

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

    // Five microseconds must be written as ".000005", keeping the leading zeros.
    auto with_fraction = whole + std::chrono::microseconds(5);
    std::string text = iso_local_time(with_fraction);
    EXPECT_EQ(text, plain + ".000005");

    Clock::time_point parsed;
    ASSERT_TRUE(parse_iso_local_time(text, parsed));
    // Compared in microseconds, since that is all the text carries.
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
