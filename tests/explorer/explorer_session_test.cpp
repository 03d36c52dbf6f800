/*
 * Tests the ExplorerSession state machine that drives the remote explorer page, with no network
 * involved. Each test sets the public fields (protocol, host, port, path) and calls begin_refresh
 * to get a ListingRequest. It then answers through take_entries or take_error, passing the id of
 * the running listing. An answer is accepted only when its id matches the running listing, so a
 * late answer from a listing that was given up changes nothing. Navigation through open_entry,
 * parent and back edits path and the history vector, and restore and login_to_remember round-trip
 * the remembered login as key/value pairs.
 */
#include <gtest/gtest.h>

#include "listing_fixture.h"

#include "explorer/explorer_session.h"

namespace velmora {
namespace {

// A session that has listed `folder` with the given entries.
ExplorerSession listed(const std::string& protocol, const std::string& folder,
                       std::vector<RemoteEntry> entries) {
    ExplorerSession s;
    s.protocol = protocol;
    // change_protocol resets port and path to the protocol's defaults, so host and path must be
    // set after it, not before.
    s.change_protocol();
    s.host = "server";
    s.path = folder;
    // The argument is true here and in the given-up test, where it comes with an abandoned flag. A
    // false result would leave no running listing to answer.
    auto request = s.begin_refresh(true);
    EXPECT_TRUE(request);
    // The answer carries the running listing's id, so take_entries accepts it as this listing's
    // result and the session comes back connected with these entries.
    s.take_entries({protocol, folder, std::move(entries), s.running_listing().listing});
    return s;
}

// SMB is the default, with port 445, root path "" and the folder row hidden. FTP switches to 21
// and "/", SFTP to 22, and going back to SMB restores 445 and "".
TEST(ExplorerSession, ProtocolChoiceSetsPortAndFolderAndHidesTheSmbFolderRow) {
    ExplorerSession s;
    EXPECT_EQ(s.port, "445");
    EXPECT_FALSE(s.folder_row_visible());
    s.protocol = "FTP";
    s.change_protocol();
    EXPECT_EQ(s.port, "21");
    EXPECT_EQ(s.path, "/");
    EXPECT_TRUE(s.folder_row_visible());
    s.protocol = "SFTP";
    s.change_protocol();
    EXPECT_EQ(s.port, "22");
    s.port = "2222";
    // With false, change_protocol keeps the typed port (2222) instead of writing the SFTP default.
    s.change_protocol(false);
    EXPECT_EQ(s.port, "2222");
    s.protocol = "SMB";
    s.change_protocol();
    EXPECT_EQ(s.port, "445");
    EXPECT_EQ(s.path, "");
}

TEST(ExplorerSession, InputErrorsStartNothing) {
    struct Case {
        const char* host;
        const char* port;
        std::optional<int> number;
        const char* status;
    };
    // A blank host is checked first, and a port that is empty or not all digits is refused. Blanks
    // around host and port are trimmed, so " 2121 " becomes 2121. No range check applies here, and
    // 99999 passes through as the port number.
    const Case cases[] = {
        {"   ", "445", std::nullopt, "Enter a server name or IP address first."},
        {"server", "4a5", std::nullopt, "Port must be a number."},
        {"server", "", std::nullopt, "Port must be a number."},
        {"server", " 2121 ", 2121, "Connecting and reading folder…"},
        {" server ", "99999", 99999, "Connecting and reading folder…"},
    };
    for (const auto& c : cases) {
        ExplorerSession s;
        s.host = c.host;
        s.port = c.port;
        auto request = s.begin_refresh();
        EXPECT_EQ(s.status, c.status) << c.host << "/" << c.port;
        // A request exists exactly when the case lists a port number, and loading follows the same
        // rule.
        EXPECT_EQ(request.has_value(), c.number.has_value());
        EXPECT_EQ(s.loading, c.number.has_value());
        if (request) {
            EXPECT_EQ(request->port, *c.number);
            EXPECT_EQ(request->host, "server");
        }
    }
}

// While a listing runs, a second plain begin_refresh gives no request and writes neither the
// status nor the running listing's id. An error with that id ends the listing, and the next
// refresh starts.
TEST(ExplorerSession, OneListingAtATime) {
    ExplorerSession s;
    s.host = "server";
    ASSERT_TRUE(s.begin_refresh());
    ListingControl first = s.running_listing();
    // The status is set to a marker so the check after the refused call shows that the call wrote
    // nothing.
    s.status = "unchanged";
    EXPECT_FALSE(s.begin_refresh());
    EXPECT_EQ(s.status, "unchanged");
    EXPECT_EQ(s.running_listing().listing, first.listing);
    s.take_error({"boom", first.listing});
    EXPECT_TRUE(s.begin_refresh());
}

// A Connect, another folder or a Disconnect gives the running listing up: its flag is raised, so
// the worker stops, and its late answer changes nothing, whether entries or an error.
TEST(ExplorerSession, AGivenUpListingIsToldToStopAndItsLateAnswerChangesNothing) {
    // Disconnect gives the running listing up, and so does a refresh that replaces it: either to
    // the same folder or to another one.
    enum class Way { connect_again, other_folder, disconnect };
    for (Way way : {Way::connect_again, Way::other_folder, Way::disconnect}) {
        SCOPED_TRACE(static_cast<int>(way));
        ExplorerSession s;
        s.protocol = "FTP";
        s.host = "server";
        s.path = "/";
        ASSERT_TRUE(s.begin_refresh(true));
        ListingControl hung = s.running_listing();
        // begin_refresh hands out a shared abandoned flag that the worker can poll. It stays false
        // while the listing runs.
        ASSERT_TRUE(hung.abandoned);
        EXPECT_FALSE(hung.abandoned->load());
        std::optional<ListingControl> next;
        if (way == Way::disconnect) {
            s.disconnect();
            EXPECT_FALSE(s.loading);
        } else {
            s.path = way == Way::other_folder ? "/pub" : "/";
            // A plain refresh is refused while one runs (see OneListingAtATime). Here the second
            // argument true lets this call replace the running listing.
            ASSERT_TRUE(s.begin_refresh(way == Way::connect_again, true));
            next = s.running_listing();
            // The replacement gets a new id, so answers can be told apart by id alone.
            EXPECT_NE(next->listing, hung.listing);
            EXPECT_FALSE(next->abandoned->load());
        }
        // Whichever way was taken, the old listing's flag is raised now.
        EXPECT_TRUE(hung.abandoned->load());
        std::string status = s.status;
        // Both late answers carry the old id. Status, entries and connected therefore stay as they
        // were, and loading stays true only when a newer listing is running.
        s.take_entries({"FTP", "/", {{"late", false}}, hung.listing});
        s.take_error({"late error", hung.listing});
        EXPECT_EQ(s.status, status);
        EXPECT_TRUE(s.entries.empty());
        EXPECT_FALSE(s.connected);
        EXPECT_EQ(s.loading, next.has_value());
        if (next) {
            // The answer with the new id is accepted. It returns true because it is the first one
            // to make the connection (see ListingResultsAndDisconnect).
            EXPECT_TRUE(s.take_entries({"FTP", s.path, {{"fresh", false}}, next->listing}));
            EXPECT_EQ(s.entries.size(), 1u);
            EXPECT_FALSE(next->abandoned->load()) << "an answered listing is not given up";
        }
    }
}

// SMB shares sit at the root "", and sub-folders are joined with a backslash. open_entry returns
// false for a file and for an index past the end (7 with two entries).
TEST(ExplorerSession, SmbNavigationThroughSharesFoldersParentAndBack) {
    ExplorerSession s = listed("SMB", "", {{"docs", true}, {"readme.txt", false}});
    EXPECT_EQ(s.status, "SMB • / • 2 item(s)");
    EXPECT_FALSE(s.open_entry(1)) << "a file does nothing";
    EXPECT_FALSE(s.open_entry(7));
    ASSERT_TRUE(s.open_entry(0));
    EXPECT_EQ(s.path, "docs");
    // Entries are set directly so that index 0 is a folder without running another listing.
    s.entries = {{"reports", true}};
    ASSERT_TRUE(s.open_entry(0));
    EXPECT_EQ(s.path, "docs\\reports");
    ASSERT_TRUE(s.parent());
    EXPECT_EQ(s.path, "docs");
    ASSERT_TRUE(s.parent());
    EXPECT_EQ(s.path, "");
    ASSERT_TRUE(s.back());
    EXPECT_EQ(s.path, "docs");
    // Going to a parent also appends to history, so the visits are "", docs, docs\reports, docs,
    // "", with index 4. back only moves history_index to 3 and keeps the entry after it.
    EXPECT_EQ(s.history, (std::vector<std::string>{"", "docs", "docs\\reports", "docs", ""}));
    EXPECT_EQ(s.history_index, 3u);
}

TEST(ExplorerSession, FtpNavigationAndBackOnTheFirstFolder) {
    ExplorerSession s = listed("FTP", "/", {{"pub", true}});
    // On the first folder there is nothing to go back to, so back returns false.
    EXPECT_FALSE(s.back());
    ASSERT_TRUE(s.open_entry(0));
    EXPECT_EQ(s.path, "/pub");
    s.entries = {{"my docs", true}};
    // A trailing slash is not doubled when joining: "/pub/" plus "my docs" gives "/pub/my docs".
    s.path = "/pub/";
    ASSERT_TRUE(s.open_entry(0));
    EXPECT_EQ(s.path, "/pub/my docs");
    s.parent();
    EXPECT_EQ(s.path, "/pub");
    s.parent();
    EXPECT_EQ(s.path, "/");
    std::size_t before = s.history.size();
    // At "/" parent still returns true to reload the top folder, but it leaves path and the
    // history size unchanged.
    EXPECT_TRUE(s.parent()) << "the top reloads";
    EXPECT_EQ(s.path, "/");
    EXPECT_EQ(s.history.size(), before);
}

TEST(ExplorerSession, OpeningAfterBackCutsTheHistory) {
    ExplorerSession s = listed("SFTP", "/", {{"a", true}, {"b", true}});
    s.open_entry(0);
    s.back();
    s.entries = {{"a", true}, {"b", true}};
    // Opening a folder after back drops the forward entry "/a", so history holds only "/" and
    // "/b".
    s.open_entry(1);
    EXPECT_EQ(s.history, (std::vector<std::string>{"/", "/b"}));
}

// take_entries returns true only for the answer that turns the session connected; later answers
// while connected return false. An error clears connected and loading and prefixes its text with
// "Connection failed: ", but it keeps the last entries on screen.
TEST(ExplorerSession, ListingResultsAndDisconnect) {
    ExplorerSession s;
    s.protocol = "FTP";
    s.host = "server";
    s.path = "/pub";
    ASSERT_TRUE(s.begin_refresh());
    EXPECT_TRUE(s.take_entries({"FTP", "/pub", {{"x", false}}, s.running_listing().listing}))
        << "the first listing makes the connection";
    EXPECT_EQ(s.badge_text(), "● Connected");
    EXPECT_EQ(s.connect_button_text(), "Disconnect");
    ASSERT_TRUE(s.begin_refresh());
    EXPECT_FALSE(s.take_entries({"FTP", "/pub", {{"x", false}}, s.running_listing().listing}));
    ASSERT_TRUE(s.begin_refresh());
    s.take_error({"530 Login incorrect.", s.running_listing().listing});
    EXPECT_FALSE(s.connected);
    EXPECT_FALSE(s.loading);
    EXPECT_EQ(s.status, "Connection failed: 530 Login incorrect.");
    EXPECT_EQ(s.entries.size(), 1u) << "the last listing stays on screen";
    // Disconnect clears entries and the badge and sets the status, but it keeps path, so a
    // reconnect lists the same folder.
    s.disconnect();
    EXPECT_TRUE(s.entries.empty());
    EXPECT_EQ(s.status, "Disconnected.");
    EXPECT_EQ(s.path, "/pub");
    EXPECT_EQ(s.badge_text(), "");
}

// An empty restore keeps the defaults SMB and 445 with remember off. Any stored values turn
// remember on.
TEST(ExplorerSession, RememberedLoginRoundTrip) {
    ExplorerSession s;
    s.restore({});
    EXPECT_FALSE(s.remember);
    EXPECT_EQ(s.protocol, "SMB");
    EXPECT_EQ(s.port, "445");
    s.restore(
        {{"protocol", "FTP"}, {"host", "h"}, {"port", ""}, {"user", "u"}, {"password", "p"}, {"path", "/x"}});
    EXPECT_TRUE(s.remember);
    // The stored port is empty, so the port stays 445 instead of becoming FTP's 21.
    EXPECT_EQ(s.port, "445");
    EXPECT_EQ(s.path, "/x");
    s.host = " h2 ";
    s.port = " 21 ";
    s.user = " u ";
    s.password = " p ";
    using Values = std::vector<std::pair<std::string, std::string>>;
    // Host, port and user are trimmed before they are stored, but the password is kept with its
    // blanks.
    EXPECT_EQ(s.login_to_remember(), (Values{{"protocol", "FTP"},
                                             {"host", "h2"},
                                             {"port", "21"},
                                             {"user", "u"},
                                             {"password", " p "},
                                             {"path", "/x"}}));
    // With remember off, nothing is returned to store.
    s.remember = false;
    EXPECT_TRUE(s.login_to_remember().empty());
}

// Folders and files get different glyphs, each followed by two blanks and the name.
TEST(ExplorerEntryLine, GlyphTwoBlanksName) {
    EXPECT_EQ(explorer_entry_line({"docs", true}), "▣  docs");
    EXPECT_EQ(explorer_entry_line({"a.txt", false}), "▢  a.txt");
}

}  // namespace
}  // namespace velmora
