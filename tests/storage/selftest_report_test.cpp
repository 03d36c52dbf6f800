// The self-test's report: each check isolated, errors named in the detail, the order kept, and the
// exit status from the results and the writing of the file.

#include <gtest/gtest.h>

#include <stdexcept>

#include "storage/selftest.h"
#include "support/temp_dir.h"

namespace velmora {

// An error type of the program's own, as a check may raise it.
struct SampleFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

namespace {

// Built once so that the expected detail can embed its what() text, whose exact form the library
// chooses.
const std::filesystem::filesystem_error NOT_A_FOLDER("cannot create", "/x",
                                                     std::make_error_code(std::errc::not_a_directory));

// Each check catches anything thrown and records the detail as "<type>: <message>", or "(no
// message)" for a non-exception; the final passing case shows one failure does not affect the next
// check.
TEST(SelfTestReport, EachCheckIsIsolatedAndAnErrorIsNamedInItsDetail) {
    struct Case {
        const char* name;
        std::function<bool()> action;
        bool ok;
        std::string detail;
    };
    const std::vector<Case> cases = {
        {"passes", [] { return true; }, true, ""},
        {"fails quietly", [] { return false; }, false, ""},
        {"raises a standard error", []() -> bool { throw std::out_of_range("index 7"); }, false,
         "std::out_of_range: index 7"},
        {"raises a filesystem error", []() -> bool { throw NOT_A_FOLDER; }, false,
         std::string("std::filesystem::filesystem_error: ") + NOT_A_FOLDER.what()},
        {"raises its own error", []() -> bool { throw SampleFailure("no \xff codec"); }, false,
         "velmora::SampleFailure: no  codec"},
        {"raises something else", []() -> bool { throw 42; }, false, "int: (no message)"},
        {"after the errors", [] { return true; }, true, ""},
    };
    SelfTestReport report;
    for (const Case& c : cases) {
        report.check(c.name, c.action);
    }
    ASSERT_EQ(report.results().size(), cases.size());
    Json json = report.json();
    // Walking the JSON alongside the cases checks that entries keep the order of their checks, and
    // that within each entry "ok" comes before "detail".
    auto entry = json.begin();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(entry, json.end());
        EXPECT_EQ(entry.key(), c.name);
        EXPECT_EQ(entry.value(), (Json{{"ok", c.ok}, {"detail", c.detail}}));
        EXPECT_EQ(entry.value().begin().key(), "ok");
        ++entry;
    }
    EXPECT_FALSE(report.all_passed());
}

TEST(SelfTestReport, TheExitStatusFollowsTheChecksAndTheWriting) {
    test::TempDir dir;
    SelfTestReport passing;
    passing.check("one", [] { return true; });
    // All checks passed and the file was written, so the status is 0. The file is indented by two
    // spaces and has no trailing newline.
    EXPECT_EQ(finish_selftest(passing, dir / "passing.json"), 0);
    EXPECT_EQ(test::read_file(dir / "passing.json"),
              "{\n  \"one\": {\n    \"ok\": true,\n    \"detail\": \"\"\n  }\n}");

    // The copy keeps the passing "one" and adds a failing "two", so any single failure makes the
    // status 1.
    SelfTestReport failing = passing;
    failing.check("two", [] { return false; });
    EXPECT_EQ(finish_selftest(failing, dir / "failing.json"), 1);
    EXPECT_TRUE(read_json_file(dir / "failing.json"));

    // A failed write also gives 1, and the missing parent folder is not created.
    EXPECT_EQ(finish_selftest(passing, dir / "missing" / "report.json"), 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

}  // namespace
}  // namespace velmora
