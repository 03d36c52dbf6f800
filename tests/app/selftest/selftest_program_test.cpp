// The self-test as users start it: the real program run as "velmora --selftest REPORT" in a prepared
// environment (its own home, data and temporary folders, ClamAV on the search path, an unlocked
// gnome-keyring on a private session bus, no display), then with one thing missing at a time.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/path_text.h"
#include "platform/process.h"
#include "storage/json_file.h"
#include "support/keyring_items.h"
#include "support/session_bus.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

const std::vector<std::string> CHECKS = {
    "asset velmora-tech-logo.png",
    "asset icon-wa.png",
    "asset icon-chrome.png",
    "asset icon-edge.png",
    "asset icon-firefox.png",
    "data folder writable",
    "clamav engine found",
    "password encryption",
    "module MuPDF",
    "module qpdf",
    "module QPdfWriter",
    "module libqrencode",
    "module QPixmap",
    "module libssh",
    "module libcurl",
    "module csv",
    "scanner classifies a file",
    "main window and logo load",
};

struct SelfTestRun {
    ProcessResult process;
    std::optional<Json> report;  // as read back; nothing when no valid report was written
    std::string text;
};

using Environment = std::map<std::string, std::optional<std::string>>;

class SelfTestProgram : public ::testing::Test {
  protected:
    void SetUp() override { bus_ = std::make_unique<SessionBus>(root_ / "bus", keyring()); }
    virtual SessionBus::Keyring keyring() const { return SessionBus::Keyring::unlocked; }

    fs::path home() const { return root_ / "home"; }
    fs::path temp() const { return root_ / "tmp"; }

    SelfTestRun run(const fs::path& report, const Environment& changes = {},
                    const fs::path& program = VELMORA_PROGRAM) const {
        fs::create_directories(home());
        fs::create_directories(temp());
        ProcessOptions options;
        options.argv = {path_arg(program), "--selftest", path_arg(report)};
        options.env = {{"HOME", path_arg(home())},
                       {"XDG_DATA_HOME", path_arg(home() / ".local" / "share")},
                       {"XDG_CONFIG_HOME", path_arg(home() / ".config")},
                       {"XDG_CACHE_HOME", path_arg(home() / ".cache")},
                       {"TMPDIR", path_arg(temp())},
                       {"QT_QPA_PLATFORM", "offscreen"},
                       {"DISPLAY", std::nullopt},
                       {"WAYLAND_DISPLAY", std::nullopt}};
        for (const auto& [name, value] : changes) {
            options.env[name] = value;
        }
        // Generous: the window is built and the keyring asked while other builds share the machine.
        options.timeout = std::chrono::seconds(120);
        SelfTestRun result;
        result.process = run_process(options);
        EXPECT_TRUE(result.process.started) << result.process.error;
        EXPECT_FALSE(result.process.timed_out);
        std::error_code ec;
        if (fs::is_regular_file(report, ec)) {
            result.text = read_file(report);
            result.report = read_json_file(report);
        }
        return result;
    }

    // Every check is in the report, in order, and passed with an empty detail, except those named in
    // `failed`, which did not pass and have the detail given there.
    static void expect_outcomes(const SelfTestRun& run,
                                const std::map<std::string, std::string>& failed = {}) {
        ASSERT_TRUE(run.report) << run.process.err;
        std::vector<std::string> names;
        for (const auto& [name, outcome] : run.report->items()) {
            names.push_back(name);
            ASSERT_TRUE(outcome.is_object()) << name;
            ASSERT_EQ(outcome.size(), 2u) << name;
            EXPECT_EQ(outcome.begin().key(), "ok") << name;
            auto expected = failed.find(name);
            EXPECT_EQ(outcome.value("ok", false), expected == failed.end()) << name << ": " << outcome.dump();
            EXPECT_EQ(outcome.value("detail", "?"), expected == failed.end() ? "" : expected->second) << name;
        }
        EXPECT_EQ(names, CHECKS);
        EXPECT_EQ(run.process.exit_code, failed.empty() ? 0 : 1) << run.process.err;
    }

    TempDir root_;
    std::unique_ptr<SessionBus> bus_;
};

TEST_F(SelfTestProgram, EveryCheckPassesInAPreparedEnvironment) {
    fs::path report = root_ / "out" / "report.json";
    fs::create_directories(report.parent_path());
    SelfTestRun result = run(report);
    expect_outcomes(result);
    // Written as the program writes its JSON files: indent 2, nothing else beside it.
    ASSERT_TRUE(result.report);
    EXPECT_EQ(result.text, json_text(*result.report));
    EXPECT_EQ(std::distance(fs::directory_iterator(report.parent_path()), fs::directory_iterator()), 1);
    // What the checks made is gone again: the sample password's keyring item, the data folder's
    // probe and the scanner's sample file.
    EXPECT_TRUE(items_for("selftest.password").empty());
    EXPECT_TRUE(velmora_items().empty());
    EXPECT_FALSE(fs::exists(home() / ".local" / "share" / "velmora" / ".selftest"));
    EXPECT_TRUE(fs::is_directory(home() / ".local" / "share" / "velmora"));
    for (const auto& entry : fs::recursive_directory_iterator(temp())) {
        EXPECT_NE(entry.path().filename(), "velmora_selftest.txt") << entry.path();
    }
}

// A server or a terminal without a display: the window is built offscreen, with no setting needed.
TEST_F(SelfTestProgram, WithoutADisplayEveryCheckStillPasses) {
    SelfTestRun result = run(root_ / "report.json", {{"QT_QPA_PLATFORM", std::nullopt}});
    expect_outcomes(result);
}

// A display that cannot be reached (nothing listens for ":93"): the checks run offscreen instead.
TEST_F(SelfTestProgram, WithADisplayThatCannotBeReachedEveryCheckStillPasses) {
    ASSERT_FALSE(fs::exists("/tmp/.X11-unix/X93"));
    SelfTestRun result = run(root_ / "report.json", {{"QT_QPA_PLATFORM", std::nullopt}, {"DISPLAY", ":93"}});
    EXPECT_NE(result.process.exit_code, 134) << "the program aborted: " << result.process.err;
    expect_outcomes(result);
}

// The program in a folder of its own whose images lack one: only its check fails, and for the logo
// the window's check too.
TEST_F(SelfTestProgram, AMissingImageFailsOnlyItsCheck) {
    const std::pair<std::string, std::map<std::string, std::string>> cases[] = {
        {"icon-edge.png", {{"asset icon-edge.png", ""}}},
        {"velmora-tech-logo.png", {{"asset velmora-tech-logo.png", ""}, {"main window and logo load", ""}}},
    };
    for (const auto& [missing, failed] : cases) {
        SCOPED_TRACE(missing);
        fs::path folder = root_ / ("program without " + missing);
        fs::create_directories(folder / "assets");
        std::error_code ec;
        fs::create_hard_link(VELMORA_PROGRAM, folder / "velmora", ec);
        if (ec) {
            fs::copy_file(VELMORA_PROGRAM, folder / "velmora");
        }
        for (const auto& asset : fs::directory_iterator(fs::path(VELMORA_PROGRAM).parent_path() / "assets")) {
            if (asset.path().filename() != missing) {
                fs::copy(asset.path(), folder / "assets" / asset.path().filename(),
                         fs::copy_options::recursive);
            }
        }
        SelfTestRun result = run(root_ / "report.json", {}, folder / "velmora");
        expect_outcomes(result, failed);
    }
}

TEST_F(SelfTestProgram, ClamAvHiddenFromTheSearchPathIsNotFound) {
    fs::create_directories(root_ / "empty-path");
    SelfTestRun result = run(root_ / "report.json", {{"PATH", path_arg(root_ / "empty-path")}});
    expect_outcomes(result, {{"clamav engine found", ""}});
}

// A check that raises: the data folder cannot be made where a file stands.
TEST_F(SelfTestProgram, ACheckThatRaisesHasItsErrorInTheDetail) {
    fs::path blocker = root_.write("data-is-a-file", "x");
    SelfTestRun result = run(root_ / "report.json", {{"XDG_DATA_HOME", path_arg(blocker)}});
    ASSERT_TRUE(result.report) << result.process.err;
    const Json& outcome = (*result.report)["data folder writable"];
    EXPECT_FALSE(outcome.value("ok", true));
    std::string detail = outcome.value("detail", "");
    EXPECT_EQ(detail.rfind("std::filesystem::filesystem_error: ", 0), 0u) << detail;
    EXPECT_NE(detail.find(path_to_text(blocker)), std::string::npos) << detail;
    EXPECT_TRUE((*result.report)["asset icon-edge.png"].value("ok", false));
    EXPECT_EQ(result.process.exit_code, 1);
}

TEST_F(SelfTestProgram, AReportThatCannotBeWrittenExitsWithOne) {
    fs::create_directories(root_ / "a-folder.json");
    for (const fs::path& report : {root_ / "no-such-folder" / "report.json", root_ / "a-folder.json"}) {
        SCOPED_TRACE(report.string());
        SelfTestRun result = run(report);
        EXPECT_EQ(result.process.exit_code, 1);
        EXPECT_NE(result.process.err.find("cannot write the self-test report"), std::string::npos)
            << result.process.err;
        EXPECT_FALSE(result.report);
    }
    EXPECT_FALSE(fs::exists(root_ / "no-such-folder"));
    EXPECT_TRUE(fs::is_empty(root_ / "a-folder.json"));
}

class SelfTestWithoutKeyring : public SelfTestProgram {
  protected:
    SessionBus::Keyring keyring() const override { return SessionBus::Keyring::none; }
};

TEST_F(SelfTestWithoutKeyring, PasswordEncryptionFails) {
    SelfTestRun result = run(root_ / "report.json");
    expect_outcomes(result, {{"password encryption", ""}});
}

}  // namespace
}  // namespace velmora::test
