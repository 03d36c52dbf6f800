/*
 * Tests that cleaning the "Firefox history" category removes visits, typed input, page metadata
 * and history-only places from the browser's places database, while bookmarks and their place stay
 * and the file keeps no trace of the deleted URL. Each test builds the database with create_places
 * under the fixture's home or configuration folder. It then either runs the whole cleaner through
 * clean() and reads the events its sink collected, or calls Cleaner::_clear_firefox_history
 * directly. Afterwards it reopens the file with its own Sqlite connection to check the rows.
 * Several tests hold an exclusive lock from a second connection to check waiting, failure,
 * rollback, closing and the skipped-item message.
 */
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "browser_process.h"
#include "cleaner_fixture.h"
#include "places_db.h"
#include "scan/sha256.h"
#include "storage/activity_log.h"
#include "support/env_guard.h"
#include "support/wait.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace velmora {
namespace {

// Counts this process's open file descriptors by listing /proc/self/fd. The iterator's own
// descriptor is in the listing on every call, so two counts compare like with like, and a
// difference means a descriptor was left open in between.
std::size_t open_descriptors() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) {
        ++n;
    }
    return n;
}

// Whether thread `tid` of this process is asleep in the kernel, as SQLite's busy handler is between
// its looks at a lock.
bool sleeps_in_the_kernel(pid_t tid) {
    // A tid of 0 means the cleaning thread has not stored its id yet, so it cannot be asleep.
    if (tid == 0) {
        return false;
    }
    // The first field of this file is the number of the system call the thread is blocked in. For
    // a running thread it is a word instead, so the extraction fails and the result is false.
    std::ifstream syscall("/proc/self/task/" + std::to_string(tid) + "/syscall");
    long number = -1;
    return syscall >> number && (number == SYS_clock_nanosleep || number == SYS_nanosleep);
}

// Searches the raw bytes of the file, so a hit means the text is still on disk, even in pages
// SQLite no longer uses.
bool file_holds(const fs::path& file, const std::string& text) {
    return fs::exists(file) && test::read_file(file).find(text) != std::string::npos;
}

class FirefoxHistory : public test::CleanerTest {
  protected:
    // Profiles live under the fixture's home folder. places() defaults to one profile name and
    // takes another for tests that need several profiles.
    fs::path profiles() const { return home() / ".mozilla" / "firefox"; }
    fs::path places(const std::string& profile = "abc.default-release") const {
        return profiles() / profile / "places.sqlite";
    }
};

class FirefoxHistorySchemas : public FirefoxHistory,
                              public ::testing::WithParamInterface<test::PlacesSchema> {};

// Runs once per schema with the same checks; origins and page metadata are checked only where the
// schema has those tables.
TEST_P(FirefoxHistorySchemas, HistoryGoesBookmarksStayAndTheFileKeepsNoTrace) {
    const test::PlacesSchema schema = GetParam();
    test::create_places(places(), schema);
    const bool has_origins = schema != test::PlacesSchema::without_metadata_and_origins;
    // Snapshot of every bookmark row, to show that the cleaning left them unchanged.
    std::string bookmarks_before = test::Sqlite(places()).rows("SELECT * FROM moz_bookmarks ORDER BY id");
    // Makes sure the URL is in the file first, so the later check that it is gone means something.
    ASSERT_TRUE(file_holds(places(), test::HISTORY_ONLY_URL));

    cleaner.clean({"Firefox history"});

    ASSERT_EQ(sink.of<CleanedEvent>().size(), 1u) << "tables this Firefox lacks are passed over";
    EXPECT_TRUE(sink.of<CleanerErrorEvent>().empty());
    {
        test::Sqlite db(places());
        // Place 1 stays because a bookmark points at it, but its visit count becomes 0 and its
        // last visit date NULL. Places 2 and 3 and the 1501 generated places are gone.
        EXPECT_EQ(db.rows("SELECT id, url, visit_count, last_visit_date FROM moz_places"),
                  "1|https://bookmarked.example/page|0|NULL");
        EXPECT_EQ(db.number("SELECT count(*) FROM moz_historyvisits"), 0);
        EXPECT_EQ(db.number("SELECT count(*) FROM moz_inputhistory"), 0);
        // Only place 1's annotation is left; place 2's went with its place.
        EXPECT_EQ(db.rows("SELECT place_id, content FROM moz_annos"), "1|file:///kept");
        EXPECT_EQ(db.rows("SELECT * FROM moz_bookmarks ORDER BY id"), bookmarks_before);
        if (has_origins) {
            // Only the origin of the kept place remains.
            EXPECT_EQ(db.rows("SELECT host FROM moz_origins"), "bookmarked.example");
        }
        if (schema == test::PlacesSchema::current) {
            EXPECT_EQ(db.number("SELECT count(*) FROM moz_places_metadata"), 0);
        }
    }
    // VACUUM rewrote the file: the deleted rows are not merely marked free.
    EXPECT_EQ(test::Sqlite(places()).number("PRAGMA freelist_count"), 0);
    // Checks both the database file and its WAL file, since the database is in WAL mode and
    // deleted content could sit in either.
    EXPECT_FALSE(file_holds(places(), test::HISTORY_ONLY_URL));
    EXPECT_FALSE(file_holds(fs::path(places()).concat("-wal"), test::HISTORY_ONLY_URL));
}

// A profile that Firefox made in the configuration folder (no ~/.mozilla) is cleaned too.
TEST_F(FirefoxHistory, AProfileInTheConfigurationFolderIsCleaned) {
    // A profile under the fixture's configuration folder, with nothing created under the home
    // folder.
    fs::path config_places = config() / "mozilla" / "firefox" / "xyz.default-release" / "places.sqlite";
    test::create_places(config_places);
    ASSERT_TRUE(file_holds(config_places, test::HISTORY_ONLY_URL));

    cleaner.clean({"Firefox history"});

    ASSERT_EQ(sink.of<CleanedEvent>().size(), 1u);
    EXPECT_EQ(test::Sqlite(config_places).number("SELECT count(*) FROM moz_historyvisits"), 0);
    EXPECT_FALSE(file_holds(config_places, test::HISTORY_ONLY_URL));
}

// The third argument names each instance in test output; the default branch stands for
// without_metadata_and_origins, the only value left.
INSTANTIATE_TEST_SUITE_P(Versions, FirefoxHistorySchemas,
                         ::testing::Values(test::PlacesSchema::current, test::PlacesSchema::without_metadata,
                                           test::PlacesSchema::without_metadata_and_origins),
                         [](const auto& info) -> std::string {
                             switch (info.param) {
                                 case test::PlacesSchema::current:
                                     return "Current";
                                 case test::PlacesSchema::without_metadata:
                                     return "WithoutPageMetadata";
                                 default:
                                     return "WithoutPageMetadataAndOrigins";
                             }
                         });

TEST_F(FirefoxHistory, ALockedDatabaseThrowsCommitsNothingAndIsClosed) {
    test::create_places(places());
    // Counted before the test opens its own connection, so the comparison after the scope covers
    // both connections' descriptors.
    std::size_t descriptors = open_descriptors();
    {
        test::Sqlite holder(places());
        // Takes the exclusive lock, so the cleaner's first statement finds the database locked
        // and, after its wait, throws.
        holder.exec("BEGIN EXCLUSIVE");
        EXPECT_THROW(Cleaner::_clear_firefox_history(places()), std::exception);
        holder.exec("COMMIT");
    }
    // SQLite closes a file of this process only once no other connection of it holds a lock there.
    EXPECT_EQ(open_descriptors(), descriptors) << "the database was not closed after the failure";
    test::Sqlite db(places());
    // Nothing was deleted. Places 1 to 3 plus ids 100 to 1600 make 1504 places, and 6 visits plus
    // one for each of the 1501 generated places make 1507.
    EXPECT_EQ(db.number("SELECT count(*) FROM moz_historyvisits"), 1507);
    EXPECT_EQ(db.number("SELECT count(*) FROM moz_places"), 1504);
}

TEST_F(FirefoxHistory, AFailureAfterTheFirstStatementsUndoesThemAll) {
    test::create_places(places());
    {
        // The fifth statement updates moz_places; this makes it fail with an error that is no
        // missing table, after the visits and places of the first four are already deleted.
        test::Sqlite db(places());
        // The trigger aborts any update of moz_places with its own message, which the catch below
        // looks for in the thrown error.
        db.exec(
            "CREATE TRIGGER refuse_update BEFORE UPDATE ON moz_places "
            "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
    }
    std::size_t descriptors = open_descriptors();
    try {
        Cleaner::_clear_firefox_history(places());
        ADD_FAILURE() << "the refused update must reach the caller";
    } catch (const std::exception& error) {
        // The error text must carry the trigger's message, so the real failure reaches the caller
        // rather than a generic one.
        EXPECT_NE(std::string(error.what()).find("refused by the test"), std::string::npos) << error.what();
    }
    EXPECT_EQ(open_descriptors(), descriptors) << "the database was not closed after the failure";
    test::Sqlite db(places());
    // The same counts as a freshly built file, so the deletions made before the failing update
    // were rolled back, not committed.
    EXPECT_EQ(db.number("SELECT count(*) FROM moz_historyvisits"), 1507);
    EXPECT_EQ(db.number("SELECT count(*) FROM moz_places"), 1504);
    // The URL may sit in the main file or only in its WAL, depending on checkpointing, so either
    // counts.
    EXPECT_TRUE(file_holds(places(), test::HISTORY_ONLY_URL) ||
                file_holds(fs::path(places()).concat("-wal"), test::HISTORY_ONLY_URL));
}

TEST_F(FirefoxHistory, ALockReleasedWithinTwoSecondsIsWaitedFor) {
    test::create_places(places());
    test::Sqlite holder(places());
    holder.exec("BEGIN EXCLUSIVE");
    // Zero until the thread stores its kernel thread id; sleeps_in_the_kernel treats zero as not
    // sleeping.
    std::atomic<pid_t> cleaner{0};
    std::atomic<bool> finished{false};
    std::string failure;
    std::thread cleaning([&] {
        cleaner = ::gettid();
        try {
            Cleaner::_clear_firefox_history(places());
        } catch (const std::exception& error) {
            failure = error.what();
        }
        finished = true;
    });
    // The cleaner meets the lock at its first statement. Without its busy time-out it gives up at
    // once; with it, its thread sleeps in SQLite's busy handler until the lock goes, and still
    // does so a second later (of its two).
    bool blocked = test::wait_until([&] { return finished || sleeps_in_the_kernel(cleaner); }, 60s);
    // Gives the blocked cleaner one more second; if it finishes within it, it gave up instead of
    // waiting.
    bool gave_up = test::wait_until([&] { return finished.load(); }, 1s);
    // Releasing the lock before join lets the waiting cleaner go on; joining first would wait
    // until the cleaner stopped waiting and failed.
    holder.exec("COMMIT");
    cleaning.join();
    ASSERT_TRUE(blocked);
    EXPECT_FALSE(gave_up) << failure;
    EXPECT_EQ(failure, "");
    // Read through the holder's connection, whose lock is now released, to see that the cleaner's
    // deletions were committed.
    EXPECT_EQ(holder.number("SELECT count(*) FROM moz_historyvisits"), 0);
}

TEST_F(FirefoxHistory, ADamagedOrMissingDatabaseThrowsAndCreatesNothing) {
    fs::create_directories(places().parent_path());
    // 8192 bytes of 'x' do not form a SQLite file, so opening or reading it fails.
    test::write_file(places(), std::string(8192, 'x'));
    std::string before = *sha256(places());
    EXPECT_THROW(Cleaner::_clear_firefox_history(places()), std::exception);
    // The hash is unchanged, so the failed attempt wrote nothing into the damaged file.
    EXPECT_EQ(*sha256(places()), before);

    // A profile folder that was never created, so the path has neither a file nor a parent folder.
    fs::path missing = places("gone");
    EXPECT_THROW(Cleaner::_clear_firefox_history(missing), std::exception);
    // The failed call must not leave an empty database where none was.
    EXPECT_FALSE(fs::exists(missing));
}

// A locked profile counts as one skipped item, so the category fails; whether the message asks to
// close the browser is the answer of browser_running.
class FirefoxLocked : public FirefoxHistory, public ::testing::WithParamInterface<bool> {
  protected:
    // Skips unless the test has its own log, which the test reads at the end.
    void SetUp() override { VELMORA_REQUIRE_OWN_LOG(); }
};

TEST_P(FirefoxLocked, OneLockedProfileIsSkippedWithTheBrowserHintAndTheOthersAreCleaned) {
    const bool firefox_runs = GetParam();
    test::create_places(places("locked.default"));
    test::create_places(places("free.default"));
    test::Sqlite holder(places("locked.default"));
    holder.exec("BEGIN EXCLUSIVE");
    // Only one of these is set: either a fake running browser process, or a PATH naming an empty
    // folder so that no tool for listing processes is found. Both are undone when they go out of
    // scope.
    std::unique_ptr<test::BrowserProcess> firefox;
    std::unique_ptr<test::ScopedEnv> no_process_list;
    if (firefox_runs) {
        firefox = std::make_unique<test::BrowserProcess>(root_ / "bin", "firefox");
    } else {
        fs::create_directories(root_ / "no-tools");
        no_process_list = std::make_unique<test::ScopedEnv>("PATH", (root_ / "no-tools").string());
    }
    // Confirms the setup before cleaning, so the message checked below follows from
    // browser_running's answer.
    ASSERT_EQ(Cleaner::browser_running("Firefox history"), firefox_runs);

    cleaner.clean({"Firefox history"});

    auto errors = sink.of<CleanerErrorEvent>();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].category, "Firefox history");
    // The message counts the one skipped profile and adds the hint to close the browser only when
    // browser_running answered true.
    EXPECT_EQ(errors[0].error, firefox_runs
                                   ? "1 item sedang dipakai dan dilewati. Tutup browser lalu coba lagi."
                                   : "1 item sedang dipakai dan dilewati.");
    // No category counts as cleaned, yet the free profile below was still cleaned: one locked
    // profile fails the whole category without stopping the others.
    EXPECT_EQ(sink.of<CleanDoneEvent>().at(0).cleaned, 0);
    EXPECT_EQ(test::Sqlite(places("free.default")).number("SELECT count(*) FROM moz_historyvisits"), 0);
    // Releases the lock before reading the locked profile through a new connection.
    holder.exec("COMMIT");
    EXPECT_EQ(test::Sqlite(places("locked.default")).number("SELECT count(*) FROM moz_historyvisits"), 1507);
    std::string log = test::read_file(*log_destination());
    // The skip is logged at INFO level with the profile's path and SQLite's error text.
    EXPECT_NE(log.find("INFO Cleaner skipped " + places("locked.default").string() + ": database is locked"),
              std::string::npos)
        << log;
}

// Names the two instances after the parameter.
INSTANTIATE_TEST_SUITE_P(BrowserRunningOrNot, FirefoxLocked, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "FirefoxRunning" : "FirefoxClosed");
});

}  // namespace
}  // namespace velmora
