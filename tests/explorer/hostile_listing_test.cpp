// Listings against servers that misbehave on purpose (FTP, and SFTP for the readdir loop): an
// endless stream, a trickle, a listing that never completes, names of 100,000 bytes and names that
// look like markup. Each ends within its
// deadline with the limit's text, or comes through as written; a given-up listing ends soon.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

#include "explorer/listing_budget.h"
#include "listing_fixture.h"
#include "support/data_dir_fixture.h"
#include "support/hostile_servers.h"
#include "support/remote_servers.h"
#include "support/temp_dir.h"
#include "support/wait.h"

using namespace std::chrono_literals;

namespace velmora::test {
namespace {

// Lists "/" on a local FTP server. An empty user is the anonymous case of the last test below.
ListingRequest ftp_request(int port, const std::string& user = "", const std::string& password = "") {
    return {"FTP", "127.0.0.1", port, user, password, "/", false};
}

// There is no abandoned flag, and the listing id is 7 so tests can check that the error event
// names its listing.
ListingControl limited(std::chrono::milliseconds deadline, std::size_t bytes, std::size_t entries) {
    return {ListingLimits{deadline, bytes, entries}, nullptr, 7};
}

// Each case trips one limit. A 1 MB byte ceiling and a 1000-entry ceiling stop the endless stream,
// and a 3 s deadline stops the trickle and the hang. The texts format bytes as MB with one
// decimal, entries with a thousands separator, and the deadline in whole seconds.
TEST(HostileFtpListing, EveryLimitEndsTheListingWithinItsDeadlineAndSaysWhich) {
    struct Case {
        const char* mode;
        ListingControl control;
        const char* error;
    };
    const Case cases[] = {
        {"endless", limited(30s, 1024 * 1024, 100'000'000), "The folder list is larger than 1.0 MB"},
        {"endless", limited(30s, 64 * 1024 * 1024, 1000), "The folder has more than 1,000 entries"},
        {"trickle", limited(3s, 64 * 1024 * 1024, 1000),
         "The server did not finish the folder list within 3 seconds"},
        {"hang", limited(3s, 64 * 1024 * 1024, 1000),
         "The server did not finish the folder list within 3 seconds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        TempDir dir;
        HostileFtpServer server(dir.path(), c.mode);
        auto start = std::chrono::steady_clock::now();
        UiEvent event = list_once(ftp_request(server.port()), c.control);
        auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(error_of(event), c.error);
        ASSERT_TRUE(std::holds_alternative<ExplorerErrorEvent>(event));
        EXPECT_EQ(std::get<ExplorerErrorEvent>(event).listing, 7u) << "the answer names its listing";
        // The 10 s added to the deadline is slack for a busy machine.
        EXPECT_LT(took, c.control.limits.deadline + 10s);
    }
}

// Each of the five names is an index digit followed by 100,000 'n' characters and must arrive
// whole. The markup server gives one folder and three files.
TEST(HostileFtpListing, HugeAndMarkupNamesComeThroughAsWritten) {
    TempDir dir;
    HostileFtpServer huge(dir / "huge", "huge");
    std::vector<RemoteEntry> entries = entries_of(list_once(ftp_request(huge.port())));
    ASSERT_EQ(entries.size(), 5u);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].name, std::to_string(i) + std::string(100000, 'n'));
    }
    HostileFtpServer markup(dir / "markup", "markup");
    entries = entries_of(list_once(ftp_request(markup.port())));
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0], (RemoteEntry{HOSTILE_MARKUP_NAMES[0], true}));
    std::vector<std::string> files;
    for (std::size_t i = 1; i < entries.size(); ++i) {
        files.push_back(entries[i].name);
    }
    // The files are compared as sorted lists, so the check does not depend on their listed order.
    // The folder sorts ahead of them.
    std::sort(files.begin(), files.end());
    std::vector<std::string> expected(std::begin(HOSTILE_MARKUP_NAMES) + 1, std::end(HOSTILE_MARKUP_NAMES));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files, expected);
}

TEST(HostileFtpListing, AGivenUpListingEndsSoonAndLetsTheConnectionGo) {
    TempDir dir;
    HostileFtpServer server(dir.path(), "hang");
    auto abandoned = std::make_shared<std::atomic<bool>>(false);
    // The default limits apply; the message at the wait below gives their deadline as 60 s.
    ListingControl control{ListingLimits{}, abandoned, 3};
    auto listing =
        std::async(std::launch::async, [&] { return list_once(ftp_request(server.port()), control); });
    // The flag is raised only once the server has seen MLSD, so it reaches a transfer that is
    // already waiting.
    ASSERT_TRUE(wait_until([&] { return server.commands().find("MLSD") != std::string::npos; }, 30s));
    auto given_up = std::chrono::steady_clock::now();
    abandoned->store(true);
    ASSERT_EQ(listing.wait_for(20s), std::future_status::ready)
        << "the deadline is 60 s; giving up is sooner";
    // The listing must end within 10 s of the flag and report that it was given up. The server
    // must then log that the control connection closed.
    EXPECT_LT(std::chrono::steady_clock::now() - given_up, 10s);
    EXPECT_EQ(error_of(listing.get()), "The listing was given up");
    EXPECT_TRUE(wait_until(
        [&] { return server.commands().find("control connection closed") != std::string::npos; }, 10s))
        << server.commands();
}

// A server that answers neither MLSD nor the NLST tried after it makes the user wait for both, and
// the text tells the whole wait.
TEST(HostileFtpListing, TheTimeOutTextOfTheFallbackTellsTheRealWait) {
    // The mute server answers MLSD and then NLST with nothing, so each waits its own 15 s.
    TempDir dir;
    HostileFtpServer server(dir.path(), "mute");
    auto start = std::chrono::steady_clock::now();
    std::string error = error_of(list_once(ftp_request(server.port())));
    auto waited = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
    const std::string head =
        "FTP time-out while reading the folder list (127.0.0.1:" + std::to_string(server.port()) +
        " answered neither MLSD nor NLST within 15 seconds each: ";
    ASSERT_EQ(error.substr(0, head.size()), head) << error;
    // The number after the fixed head is the total wait. It must be at least 30 (two waits of 15
    // s) and within 1 s of the measured time, and the text must end with " seconds in all)".
    long long told = std::stoll(error.substr(head.size()));
    EXPECT_EQ(error.substr(head.size() + std::to_string(told).size()), " seconds in all)");
    EXPECT_GE(told, 30);
    EXPECT_LE(std::abs(told - waited.count()), 1) << error;
    EXPECT_NE(server.commands().find("NLST"), std::string::npos);
}

// The customary anonymous password goes with an anonymous login that has none, typed or not.
TEST(HostileFtpListing, AnAnonymousLoginWithoutAPasswordSendsTheCustomaryOne) {
    struct Case {
        const char* user;
        const char* password;
        const char* sent_user;
        const char* sent_password;
    };
    // An empty user becomes "anonymous". Any spelling of anonymous, such as "Anonymous", keeps its
    // case but gets PASS anonymous@ when no password was typed. A typed password is sent as typed,
    // and other users send an empty PASS.
    const Case cases[] = {
        {"", "", "USER anonymous", "PASS anonymous@"},
        {"anonymous", "", "USER anonymous", "PASS anonymous@"},
        {"Anonymous", "", "USER Anonymous", "PASS anonymous@"},
        {"anonymous", "me@example.org", "USER anonymous", "PASS me@example.org"},
        {"reader", "", "USER reader", "PASS "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        TempDir dir;
        // The markup server is used here only to log the login commands.
        HostileFtpServer server(dir.path(), "markup");
        list_once(ftp_request(server.port(), c.user, c.password));
        std::string commands = server.commands();
        EXPECT_NE(commands.find(std::string(c.sent_user) + "\n"), std::string::npos) << commands;
        EXPECT_NE(commands.find(std::string(c.sent_password) + "\n"), std::string::npos) << commands;
    }
}

class HostileSftpListing : public DataDirTest {
  protected:
    static ListingRequest request(const HostileSftpServer& server) {
        return {"SFTP", "127.0.0.1", server.port(), server.user(), server.password(), "/", false};
    }
};

// The endless SFTP folder stops at a 5,000-entry ceiling when the deadline is long, and at a 3 s
// deadline when the entry ceiling is huge. Both runs together stay under 60 s.
TEST_F(HostileSftpListing, AnEndlessFolderEndsAtTheEntryCeilingAndHugeNamesComeThrough) {
    HostileSftpServer endless(root_ / "endless", "endless");
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(error_of(list_once(request(endless), limited(60s, 64 * 1024 * 1024, 5000))),
              "The folder has more than 5,000 entries");
    EXPECT_EQ(error_of(list_once(request(endless), limited(3s, 64 * 1024 * 1024, 100'000'000))),
              "The server did not finish the folder list within 3 seconds");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 60s);

    HostileSftpServer huge(root_ / "huge", "huge");
    std::vector<RemoteEntry> entries = entries_of(list_once(request(huge)));
    ASSERT_EQ(entries.size(), 5u);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].name, std::to_string(i) + std::string(100000, 'n'));
    }
    // Five names of about 100 KB exceed a 300,000-byte ceiling. The text reports 300,000 / 1024 =
    // 292.97, rounded to 293.0 KB.
    EXPECT_EQ(error_of(list_once(request(huge), limited(60s, 300'000, 1000))),
              "The folder list is larger than 293.0 KB");
}

// A server that never answers ends at the 3 s deadline, well under 15 s.
TEST_F(HostileSftpListing, AServerThatNeverAnswersEndsAtTheDeadline) {
    HostileSftpServer hang(root_ / "hang", "hang");
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(error_of(list_once(request(hang), limited(3s, 64 * 1024 * 1024, 1000))),
              "The server did not finish the folder list within 3 seconds");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 15s);
}

}  // namespace
}  // namespace velmora::test
