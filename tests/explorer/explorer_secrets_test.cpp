// Every explorer listing that carries a password, with the remember box ticked and cleared, against
// the real servers and a real keyring: the password is in the keyring when remembered and nowhere
// else the program or its children could leave it (files, the log, command lines, environments).
#include <gtest/gtest.h>

#include <algorithm>

#include "explorer/explorer_session.h"
#include "explorer/remote_listing.h"
#include "storage/preferences.h"
#include "storage/secrets.h"
#include "support/data_dir_fixture.h"
#include "support/event_sink.h"
#include "support/keyring_items.h"
#include "support/remote_servers.h"
#include "support/requirement.h"
#include "support/secret_canary.h"
#include "support/session_bus.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

class ExplorerSecretsTest : public DataDirTest {
  protected:
    void SetUp() override { VELMORA_REQUIRE_ROOT("sshd and smbd log in system accounts made for the test"); }

    // Connects the way the page does: a refresh, the listing on its worker, the drain's reaction
    // and, when the listing made the connection, the remember box's store or forget.
    void connect_and_remember(ExplorerSession& session) {
        std::optional<ListingRequest> request = session.begin_refresh(true);
        ASSERT_TRUE(request) << session.status;
        EventSink sink;
        _explorer_list_remote(*request, sink.callback(), session.running_listing());
        auto entries = sink.of<ExplorerEntriesEvent>();
        ASSERT_EQ(entries.size(), 1u)
            << (sink.of<ExplorerErrorEvent>().empty() ? std::string("no event")
                                                      : sink.of<ExplorerErrorEvent>()[0].error);
        ASSERT_TRUE(session.take_entries(entries[0]));
        EXPECT_FALSE(session.entries.empty());
        remember_credentials("explorer", session.login_to_remember());
    }

    SessionBus bus_{root_ / "bus", SessionBus::Keyring::unlocked};
    SecretCanary canary_;
};

TEST_F(ExplorerSecretsTest, SmbFtpAndSftpPasswordsOnlyInTheKeyring) {
    root_.write("ftp/readme.txt", "r");
    root_.write("sftp/readme.txt", "r");
    fs::permissions(root_.path(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    const std::string smb_password = canary_.value() + "-smb";
    const std::string ftp_password = canary_.value() + "-ftp";
    const std::string sftp_password = canary_.value() + "-sftp";
    SmbServer smb(root_ / "smb", smb_password);
    root_.write("smb/private/plan.txt", "p");
    PyFtpServer ftp(root_ / "ftpd", root_ / "ftp", true, ftp_password);
    SshServer ssh(root_ / "sshd", "ed25519", sftp_password);

    struct Server {
        const char* protocol;
        int port;
        std::string user, password, path;
    } servers[] = {
        {"SMB", smb.port(), smb.user(), smb_password, "private"},
        {"FTP", ftp.port(), ftp.user(), ftp_password, "/"},
        {"SFTP", ssh.port(), ssh.user(), sftp_password, (root_ / "sftp").string()},
    };
    for (const Server& server : servers) {
        for (bool remember : {true, false}) {
            SCOPED_TRACE(std::string(server.protocol) + (remember ? ", remembered" : ", not remembered"));
            ExplorerSession session;
            session.protocol = server.protocol;
            session.change_protocol();
            session.host = "127.0.0.1";
            session.port = std::to_string(server.port);
            session.user = server.user;
            session.password = server.password;
            session.path = server.path;
            session.remember = remember;
            connect_and_remember(session);
            if (remember) {
                ASSERT_EQ(items_for("explorer.password").size(), 1u);
                EXPECT_EQ(items_for("explorer.password")[0].secret, server.password);
                EXPECT_EQ(load_preferences()["explorer"]["password"], "keyring:explorer.password");
            } else {
                EXPECT_TRUE(velmora_items().empty());
                EXPECT_FALSE(load_preferences().contains("explorer"));
            }
            // Forgetting: the box cleared after a remembered login.
            session.remember = false;
            remember_credentials("explorer", session.login_to_remember());
            EXPECT_TRUE(velmora_items().empty());
        }
    }
    std::vector<std::string> children = canary_.children_seen();
    EXPECT_TRUE(std::any_of(children.begin(), children.end(), [](const std::string& line) {
        return line.find("smbclient") != std::string::npos;
    })) << "the watch saw no smbclient run";
    for (const std::string& secret : {smb_password, ftp_password, sftp_password}) {
        EXPECT_EQ(canary_.sightings_of(secret), std::vector<std::string>{}) << secret;
    }
}

}  // namespace
}  // namespace velmora::test
