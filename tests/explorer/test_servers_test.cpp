// The test servers themselves: a password of their own or the caller's, and no system account left
// behind, not even by a run that was killed.

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "listing_fixture.h"
#include "platform/process.h"
#include "support/background_process.h"
#include "support/process_table.h"
#include "support/remote_servers.h"
#include "support/requirement.h"
#include "support/system_account.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace velmora::test {
namespace {

using Entries = std::vector<RemoteEntry>;

// The id of a process that has ended.
pid_t ended_pid() {
    pid_t pid = ::fork();
    if (pid == 0) {
        ::_exit(0);
    }
    ::waitpid(pid, nullptr, 0);
    return pid;
}

class TestServers : public ::testing::Test {
  protected:
    TestServers() {
        dir_.write("root/shared/file.txt", "f");
        fs::create_directories(dir_ / "smb/private/inside");
        // The accounts the servers run as read the files.
        fs::permissions(dir_.path(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    }
    TempDir dir_;
};

TEST_F(TestServers, EachFtpServerHasItsOwnPasswordOrTheCallers) {
    PyFtpServer first(dir_ / "one", dir_ / "root", true);
    PyFtpServer second(dir_ / "two", dir_ / "root", true);
    PyFtpServer given(dir_ / "three", dir_ / "root", true, " a blank first");
    EXPECT_NE(first.password(), second.password());
    EXPECT_GE(first.password().size(), 16u);
    EXPECT_EQ(given.password(), " a blank first");
    EXPECT_NE(first.port(), second.port());
    for (const PyFtpServer* server : {&first, &given}) {
        EXPECT_EQ(entries_of(list_once(
                      {"FTP", "127.0.0.1", server->port(), server->user(), server->password(), "/", false})),
                  (Entries{{"shared", true}}))
            << server->password();
    }
    EXPECT_NE(
        error_of(list_once({"FTP", "127.0.0.1", given.port(), given.user(), "a blank first", "/", false}))
            .find("530"),
        std::string::npos)
        << "the blank belongs to the password";
}

TEST_F(TestServers, SshAndSmbTakeTheGivenPasswordAndTheirAccountsLiveAsLongAsTheirServer) {
    VELMORA_REQUIRE_ROOT("sshd and smbd log in system accounts");
    std::string ssh_user;
    std::string smb_user;
    {
        SshServer ssh(dir_ / "sshd", "ed25519", " my own pass 1");
        // A blank first in the SMB password is not checked here: smbclient's authentication file,
        // through which the listing logs in, drops the blanks after "=".
        SmbServer smb(dir_ / "smb", "my own pass 2");
        ssh_user = ssh.user();
        smb_user = smb.user();
        EXPECT_NE(ssh_user, smb_user);
        EXPECT_TRUE(account_exists(ssh_user));
        EXPECT_TRUE(account_exists(smb_user));
        EXPECT_EQ(entries_of(list_once({"SFTP", "127.0.0.1", ssh.port(), ssh_user, " my own pass 1",
                                        (dir_ / "root").string(), false})),
                  (Entries{{"shared", true}}));
        EXPECT_EQ(entries_of(list_once(
                      {"SMB", "127.0.0.1", smb.port(), smb_user, "my own pass 2", "private", false})),
                  (Entries{{"inside", true}}));
    }
    for (const std::string& user : {ssh_user, smb_user}) {
        EXPECT_FALSE(account_exists(user)) << user;
        // Its group goes with it.
        EXPECT_EQ(::getgrnam(user.c_str()), nullptr) << user;
    }
}

TEST_F(TestServers, AnAccountOfAKilledRunIsRemovedAtTheNextStart) {
    VELMORA_REQUIRE_ROOT("adds system accounts");
    std::string stale = "velmora-sftp-" + std::to_string(ended_pid()) + "-0";
    ProcessOptions add;
    add.argv = {"useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin", stale};
    // useradd refuses while a test of another program holds the lock on /etc/passwd, and a server
    // starting beside this test may already remove the stale account: tried until it is seen.
    ProcessResult added;
    ASSERT_TRUE(wait_until(
        [&] {
            added = run_process(add);
            return account_exists(stale);
        },
        60s))
        << added.err;
    // One of a process that still runs (this one) stays.
    SystemAccount mine("sftp");
    EXPECT_FALSE(account_exists(stale));
    SystemAccount another("sftp");
    EXPECT_TRUE(account_exists(mine.name()));
    EXPECT_NE(another.name(), mine.name());
}

TEST(BackgroundServer, StopsWithEveryProcessItStartedEvenOnesThatIgnoreTerminate) {
    TempDir dir;
    // A leader that starts two workers, one of which ignores TERM, and waits for them.
    BackgroundProcess server(
        {"sh", "-c", "(trap '' TERM; exec sleep 1000) & sleep 1000 & echo started; wait"},
        dir / "server.log");
    ASSERT_TRUE(wait_until([&] { return live_group_members(server.pid()).size() >= 3; }, 60s))
        << "the server did not start its workers";
    pid_t group = server.pid();
    server.stop();
    EXPECT_EQ(live_group_members(group), std::vector<pid_t>{});
    EXPECT_FALSE(server.running());
}

}  // namespace
}  // namespace velmora::test
