/*
 * Only an argument list that starts with the exact, case-sensitive "--selftest" followed by a path
 * selects a report path; extra arguments are ignored.
 */
#include <gtest/gtest.h>

#include "storage/selftest.h"

namespace velmora {
namespace {

TEST(SelftestEntry, OnlyTheFlagFollowedByAPathRunsTheSelfTest) {
    using Args = std::vector<std::string>;
    EXPECT_EQ(selftest_report_path(Args{"--selftest", "/tmp/r.json"}), std::filesystem::path("/tmp/r.json"));
    EXPECT_EQ(selftest_report_path(Args{"--selftest", "r.json", "ignored"}), std::filesystem::path("r.json"));
    for (const Args& window :
         {Args{}, Args{"--selftest"}, Args{"--SELFTEST", "r.json"}, Args{"r.json", "--selftest"}}) {
        EXPECT_EQ(selftest_report_path(window), std::nullopt);
    }
}

}  // namespace
}  // namespace velmora
