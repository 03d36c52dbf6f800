/*
 * Runs SFTP listings against an sshd started for each test under DataDirTest, which supplies
 * root_, home() and paths(). The tests need root, because sshd logs in a system account made for
 * the test. They check that listing sorts entries and records the first host key in the
 * known-hosts file in the data folder, never in ~/.ssh. They also check that refusals reach the
 * error text without the password, and that a changed key or a key of another type is refused.
 */
#include <gtest/gtest.h>

#include "explorer/sftp_listing.h"
#include "listing_fixture.h"
#include "support/closed_port.h"
#include "support/data_dir_fixture.h"
#include "support/remote_servers.h"
#include "support/requirement.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

using Entries = std::vector<RemoteEntry>;

class SftpListingTest : public DataDirTest {
  protected:
    // SetUp runs after the constructor, so the file tree is already built when the requirement is
    // checked.
    void SetUp() override { VELMORA_REQUIRE_ROOT("sshd logs in a system account made for the test"); }
    SftpListingTest() {
        fs::create_directories(files() / "Zeta");
        fs::create_directories(files() / "my folder" / "Grüße");
        root_.write("files/b.txt", "b");
        root_.write("files/a.txt", "a");
        root_.write("files/my folder/Grüße/ü x.txt", "u");
        // The test user reads the files through sshd.
        fs::permissions(root_.path(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    }
    fs::path files() const { return root_ / "files"; }
    // The short form uses the server's own port and password.
    static ListingRequest request(const SshServer& server, const std::string& path) {
        return request(server, server.port(), path, server.password());
    }
    static ListingRequest request(const SshServer& server, int port, const std::string& path,
                                  const std::string& password) {
        return {"SFTP", "127.0.0.1", port, server.user(), password, path, false};
    }
    std::string known_hosts() const { return read_file(sftp_known_hosts_file()); }
};

TEST_F(SftpListingTest, ListsFoldersAndFilesAndRecordsTheFirstKeyInOurOwnFile) {
    SshServer server(root_ / "sshd");
    // The known-hosts file must not exist before the first listing.
    EXPECT_FALSE(fs::exists(sftp_known_hosts_file()));
    EXPECT_EQ(entries_of(list_once(request(server, files().string()))),
              (Entries{{"my folder", true}, {"Zeta", true}, {"a.txt", false}, {"b.txt", false}}));
    EXPECT_EQ(sftp_known_hosts_file().parent_path(), paths().DATA_DIR);
    std::string recorded = known_hosts();
    EXPECT_NE(recorded.find("[127.0.0.1]:" + std::to_string(server.port())), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("ssh-ed25519"), std::string::npos) << recorded;
    EXPECT_EQ(entries_of(list_once(request(server, (files() / "my folder/Grüße").string()))),
              (Entries{{"ü x.txt", false}}));
    // A second listing with the same key leaves the file as it was.
    EXPECT_EQ(known_hosts(), recorded) << "a known key is not recorded twice";
    EXPECT_FALSE(fs::exists(home() / ".ssh/known_hosts"));
}

TEST_F(SftpListingTest, RefusalsBecomeTheError) {
    SshServer server(root_ / "sshd");
    struct Case {
        const char* what;
        ListingRequest request;
        const char* text;
    };
    // With no password, the failure text names the SFTP channel, not an access refusal.
    const Case cases[] = {
        {"wrong password", request(server, server.port(), "/", "not it"), "Access denied"},
        {"no password", request(server, server.port(), "/", ""), "SFTP channel"},
        {"missing folder", request(server, (files() / "missing").string()), "no such folder"},
        {"closed port", request(server, closed_local_port(), "/", server.password()), "Connection refused"},
    };
    for (const auto& c : cases) {
        std::string error = error_of(list_once(c.request));
        EXPECT_NE(error.find(c.text), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(error.find("not it"), std::string::npos);
    }
}

TEST_F(SftpListingTest, AChangedKeyOrAKeyOfAnotherTypeIsRefused) {
    SshServer server(root_ / "sshd");
    ASSERT_EQ(entries_of(list_once(request(server, files().string()))).size(), 4u);
    std::string recorded = known_hosts();
    // After the first key is recorded, the server restarts with a new ed25519 key and then an
    // ecdsa key. Each is refused as a changed host key naming the host and port, and the file
    // stays as first recorded.
    for (const char* key_type : {"ed25519", "ecdsa"}) {
        server.restart(key_type);
        std::string error = error_of(list_once(request(server, files().string())));
        EXPECT_NE(error.find("host key"), std::string::npos) << key_type << ": " << error;
        EXPECT_NE(error.find("has changed"), std::string::npos) << error;
        EXPECT_NE(error.find("127.0.0.1 port " + std::to_string(server.port())), std::string::npos) << error;
        EXPECT_EQ(known_hosts(), recorded) << "a changed key is never recorded";
    }
}

}  // namespace
}  // namespace velmora::test
