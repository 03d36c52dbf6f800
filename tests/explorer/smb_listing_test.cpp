/*
 * Lists SMB shares and folders through smbclient, against a real smbd that SmbServer starts over
 * the smb/ tree the fixture writes, and against a SilentServer that never answers, for the time
 * limit. Each case checks either the entries or the NT_STATUS error, then checks that no .smbauth
 * file is left in the private temporary folder. The canary and /proc scans check that the password
 * reaches no error or command line. They also check that smbclient ends with its time limit or
 * with the program that started it. Cases that need smbd skip without root.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <thread>

#include "explorer/smb_listing.h"
#include "listing_fixture.h"
#include "platform/private_temp.h"
#include "support/data_dir_fixture.h"
#include "support/env_guard.h"
#include "support/process_table.h"
#include "support/remote_servers.h"
#include "support/requirement.h"
#include "support/secret_canary.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

using namespace std::chrono_literals;
using Entries = std::vector<RemoteEntry>;

// Authentication files in the private temporary folder.
std::vector<fs::path> auth_files() {
    // Only the extension is matched, so a file left in that folder by any listing makes the
    // emptiness checks fail.
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(private_temp_dir())) {
        if (e.path().extension() == ".smbauth") {
            found.push_back(e.path());
        }
    }
    return found;
}

// Runs each case with TMPDIR pointed at a tmp folder inside the test's own directory, over a tree
// that holds a guest share "public" and a user share "private".
class SmbListingTest : public DataDirTest {
  protected:
    // The tmp folder is made in the body, after TMPDIR already names it and before any listing
    // runs.
    SmbListingTest() : tmp_env_("TMPDIR", (dir_ / "tmp").string()) {
        fs::create_directories(dir_ / "tmp");
        dir_.write("smb/public/My Docs/reports/q1 report.txt", "q");
        // A name that holds smbclient's failure word is an entry like any other.
        dir_.write("smb/public/My Docs/reports/NT_STATUS_LOGON_FAILURE.txt", "n");
        dir_.write("smb/public/My Docs/Grüße ü.txt", "u");
        dir_.write("smb/public/readme.txt", "r");
        dir_.write("smb/private/secret plan.txt", "s");
        // write() makes files, so the empty Archive folder is created directly to give the private
        // share a folder entry.
        fs::create_directories(dir_ / "smb/private/Archive");
    }
    // An empty user and password mean a guest login, and the final flag stays false.
    ListingRequest request(const SmbServer& server, const std::string& path, const std::string& user = "",
                           const std::string& password = "") const {
        return {"SMB", "127.0.0.1", server.port(), user, password, path, false};
    }
    // Declared before tmp_env_, so it is built first and can feed tmp_env_'s initializer, and it
    // is destroyed only after TMPDIR has been restored.
    TempDir dir_;
    ScopedEnv tmp_env_;
};

TEST_F(SmbListingTest, SharesFoldersAndLoginsAndNoAuthenticationFileLeft) {
    VELMORA_REQUIRE_ROOT("smbd logs in a system account made for the test");
    SmbServer server(dir_ / "smb");
    struct Case {
        const char* what;
        ListingRequest request;
        Entries entries;
    };
    // Expected lists put folders before files, each group in name order. The host with slashes and
    // the path "/" still reach the share list, and the domain login splits at the backslash into
    // user and workgroup.
    const Case cases[] = {
        {"disk shares only", request(server, ""), {{"private", true}, {"public", true}}},
        {"a host with slashes",
         {"SMB", "\\\\127.0.0.1/", server.port(), "", "", "/", false},
         {{"private", true}, {"public", true}}},
        {"a guest share", request(server, "public"), {{"My Docs", true}, {"readme.txt", false}}},
        {"a folder with blanks",
         request(server, "public\\My Docs"),
         {{"reports", true}, {"Grüße ü.txt", false}}},
        {"forward slashes",
         request(server, "/public/My Docs/reports/"),
         {{"NT_STATUS_LOGON_FAILURE.txt", false}, {"q1 report.txt", false}}},
        {"a user share",
         request(server, "private", server.user(), server.password()),
         {{"Archive", true}, {"secret plan.txt", false}}},
        {"a domain login",
         request(server, "private", "WORKGROUP\\" + server.user(), server.password()),
         {{"Archive", true}, {"secret plan.txt", false}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(entries_of(list_once(c.request)), c.entries) << c.what;
        // Checked after each case, so a file left by one listing is tied to that case's name.
        EXPECT_TRUE(auth_files().empty()) << c.what;
    }
}

TEST_F(SmbListingTest, APasswordWithBlanksAtItsEndsListsAShare) {
    VELMORA_REQUIRE_ROOT("smbd logs in a system account made for the test");
    // The password begins and ends with blanks, so the share lists only if those blanks reach smbd
    // unchanged.
    SmbServer server(dir_ / "smb", std::string("  lead and trail "));
    EXPECT_EQ(entries_of(list_once(request(server, "private", server.user(), server.password()))),
              (Entries{{"Archive", true}, {"secret plan.txt", false}}));
}

TEST_F(SmbListingTest, StatusLinesBecomeTheError) {
    VELMORA_REQUIRE_ROOT("smbd logs in a system account made for the test");
    SmbServer server(dir_ / "smb");
    struct Case {
        const char* what;
        ListingRequest request;
        const char* text;
    };
    // Each expected text is the NT_STATUS word smbclient prints for that refusal.
    const Case cases[] = {
        {"wrong password", request(server, "", server.user(), "wrong one"), "NT_STATUS_LOGON_FAILURE"},
        {"wrong password in a share", request(server, "private", server.user(), "wrong one"),
         "NT_STATUS_LOGON_FAILURE"},
        {"missing share", request(server, "nothing here"), "NT_STATUS_BAD_NETWORK_NAME"},
        {"missing folder", request(server, "public\\nope"), "NT_STATUS_OBJECT_NAME_NOT_FOUND"},
    };
    for (const auto& c : cases) {
        std::string error = error_of(list_once(c.request));
        EXPECT_NE(error.find(c.text), std::string::npos) << c.what << ": " << error;
        // The rejected password must never be echoed into the error text.
        EXPECT_EQ(error.find("wrong one"), std::string::npos);
        EXPECT_TRUE(auth_files().empty()) << c.what;
    }
}

// The processes whose command line holds smbclient and `port` as an argument.
std::vector<pid_t> smbclients_for(int port) {
    std::vector<pid_t> found;
    // /proc/<pid>/cmdline separates arguments with NUL bytes, so wrapping the port in NULs matches
    // it only as a whole argument. For port 445, an argument 4450 does not match.
    const std::string port_arg = std::string("\0", 1) + std::to_string(port) + std::string("\0", 1);
    std::error_code ec;
    // With the error_code form, a /proc that cannot be opened yields no processes instead of an
    // exception.
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        std::string cmdline = proc_text(std::atoi(entry.path().filename().c_str()), "cmdline");
        // Both words must appear, so smbclient runs for other ports are ignored.
        if (cmdline.find("smbclient") != std::string::npos && cmdline.find(port_arg) != std::string::npos) {
            found.push_back(static_cast<pid_t>(std::atoi(entry.path().filename().c_str())));
        }
    }
    return found;
}

TEST_F(SmbListingTest, ThePasswordReachesSmbclientOnlyThroughAPipeEvenWhenItTimesOut) {
    SilentServer silent;
    SecretCanary canary;
    std::string error;
    try {
        // The engine call runs directly, with a 1500 ms limit, against a server that never
        // answers, so it must end in a timeout error.
        _smbclient_list("127.0.0.1", silent.port(), "CORP\\alice", canary.value(), "public", 1500ms);
    } catch (const std::exception& e) {
        error = e.what();
    }
    EXPECT_NE(error.find("timed out"), std::string::npos) << error;
    EXPECT_EQ(error.find(canary.value()), std::string::npos);
    std::vector<std::string> children = canary.children_seen();
    // The user and domain reach smbclient as --user and --workgroup arguments. The password is
    // checked separately through the canary.
    EXPECT_TRUE(std::any_of(children.begin(), children.end(), [](const std::string& line) {
        return line.find("smbclient -p") != std::string::npos &&
               line.find(" --user=alice --workgroup=CORP //127.0.0.1/public") != std::string::npos;
    })) << "the watch saw no smbclient run";
    // The canary must never have been seen, which together with the error check covers the timeout
    // path.
    EXPECT_EQ(canary.sightings(), std::vector<std::string>{});
    EXPECT_TRUE(auth_files().empty());
    // smbclient must be gone once the call returns, so the time limit ends the child rather than
    // leaving it running.
    EXPECT_TRUE(smbclients_for(silent.port()).empty()) << "smbclient ended with its time limit";
}

pid_t parent_of(pid_t pid) {
    auto stat = process_stat(pid);
    // Returns -1 when the process can no longer be read, which callers treat like having no
    // parent.
    return stat ? stat->parent : -1;
}

bool has_ended(pid_t pid) {
    auto stat = process_stat(pid);
    // A zombie, state 'Z', has exited but has not yet been reaped, so it counts as ended too.
    return !stat || stat->state == 'Z';
}

TEST_F(SmbListingTest, ProgramExitDuringAListingLeavesNoSmbclientAndNoFile) {
    SilentServer silent;
    // The program is a fork of this test (the default style, so it lists the same silent server) and
    // ends the way the window does, with std::_Exit, once its smbclient runs. It starts no thread of
    // its own, which a sanitizer would not allow after a fork. The watch looks for smbclient right
    // after the program has ended: an orphan would go on waiting for the silent server (and keep
    // the death test waiting for it).
    std::atomic<bool> told{false}, outlived{false};
    // Runs beside the death test. It finds the forked program as the parent of an smbclient on the
    // silent server's port, signals it, then checks that smbclient goes away after the program
    // ends.
    std::thread watcher([&] {
        pid_t program = -1;
        wait_until(
            [&] {
                for (pid_t pid : smbclients_for(silent.port())) {
                    program = parent_of(pid);
                }
                // program stays -1 until an smbclient is seen. The > 1 test also rejects init,
                // which would adopt an orphaned smbclient, and the pid test rejects this test's
                // own process.
                return program > 1 && program != ::getpid();
            },
            60s);
        if (program > 1 && program != ::getpid()) {
            // told records that smbclient was found. The signal then makes the program's handler
            // call std::_Exit(0), the code EXPECT_EXIT expects.
            told = true;
            ::kill(program, SIGUSR1);
            wait_until([&] { return has_ended(program); }, 60s);
            // outlived is set when some smbclient on the port still runs 10 s after the program
            // ended.
            outlived = !wait_until([&] { return smbclients_for(silent.port()).empty(); }, 10s);
        }
    });
    EXPECT_EXIT(
        {
            std::signal(SIGUSR1, [](int) { std::_Exit(0); });
            try {
                // If the listing returns or throws before the signal arrives, the program exits
                // with 1, which fails the expected code 0.
                _smbclient_list("127.0.0.1", silent.port(), "exit-user", "exit-pw", "public", 60s);
            } catch (const std::exception&) {
            }
            std::_Exit(1);
        },
        ::testing::ExitedWithCode(0), "");
    // Joined only after the death test, so told and outlived are final when checked.
    watcher.join();
    EXPECT_TRUE(told) << "smbclient was never seen running";
    EXPECT_FALSE(outlived) << "smbclient outlived the program";
    EXPECT_TRUE(auth_files().empty());
}

TEST_F(SmbListingTest, WithoutSmbclientTheErrorSaysHowToInstallIt) {
    // PATH names a folder that is never created, so no smbclient can be found, and the error text
    // is compared in full.
    ScopedEnv path("PATH", (dir_ / "empty").string());
    EXPECT_EQ(error_of(list_once({"SMB", "127.0.0.1", 1, "", "", "", false})),
              "SMB on Linux needs smbclient. Install it with: sudo apt install smbclient");
}

}  // namespace
}  // namespace velmora::test
