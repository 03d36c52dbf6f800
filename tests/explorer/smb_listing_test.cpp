#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <thread>

#include "explorer/smb_listing.h"
#include "listing_fixture.h"
#include "platform/private_temp.h"
#include "support/env_guard.h"
#include "support/remote_servers.h"
#include "support/requirement.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

using namespace std::chrono_literals;
using Entries = std::vector<RemoteEntry>;

// Authentication files in the private temporary folder.
std::vector<fs::path> auth_files() {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(private_temp_dir())) {
        if (e.path().extension() == ".smbauth") {
            found.push_back(e.path());
        }
    }
    return found;
}

class SmbListingTest : public ::testing::Test {
  protected:
    SmbListingTest() : tmp_env_("TMPDIR", (dir_ / "tmp").string()) {
        fs::create_directories(dir_ / "tmp");
        dir_.write("smb/public/My Docs/reports/q1 report.txt", "q");
        // A name that holds smbclient's failure word is an entry like any other.
        dir_.write("smb/public/My Docs/reports/NT_STATUS_LOGON_FAILURE.txt", "n");
        dir_.write("smb/public/My Docs/Grüße ü.txt", "u");
        dir_.write("smb/public/readme.txt", "r");
        dir_.write("smb/private/secret plan.txt", "s");
        fs::create_directories(dir_ / "smb/private/Archive");
    }
    ListingRequest request(const SmbServer& server, const std::string& path, const std::string& user = "",
                           const std::string& password = "") const {
        return {"SMB", "127.0.0.1", server.port(), user, password, path, false};
    }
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
        EXPECT_TRUE(auth_files().empty()) << c.what;
    }
}

TEST_F(SmbListingTest, StatusLinesBecomeTheError) {
    VELMORA_REQUIRE_ROOT("smbd logs in a system account made for the test");
    SmbServer server(dir_ / "smb");
    struct Case {
        const char* what;
        ListingRequest request;
        const char* text;
    };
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
        EXPECT_EQ(error.find("wrong one"), std::string::npos);
        EXPECT_TRUE(auth_files().empty()) << c.what;
    }
}

TEST_F(SmbListingTest, TheAuthenticationFileIsPrivateWhileSmbclientRunsAndGoneAfterATimeOut) {
    SilentServer silent;
    std::atomic<bool> done{false};
    std::atomic<unsigned> seen_mode{0};
    std::string seen_content;
    std::thread watcher([&] {
        while (!done) {
            for (const auto& file : auth_files()) {
                struct stat st {};
                if (::stat(file.c_str(), &st) == 0 && seen_mode == 0) {
                    seen_content = read_file(file);
                    seen_mode = st.st_mode & 0777;
                }
            }
            std::this_thread::sleep_for(5ms);
        }
    });
    std::string error;
    try {
        _smbclient_list("127.0.0.1", silent.port(), "CORP\\alice", "pw 1", "public", 1500ms);
    } catch (const std::exception& e) {
        error = e.what();
    }
    done = true;
    watcher.join();
    EXPECT_NE(error.find("timed out"), std::string::npos) << error;
    EXPECT_EQ(error.find("pw 1"), std::string::npos);
    EXPECT_EQ(seen_mode.load(), 0600u);
    EXPECT_EQ(seen_content, "username = alice\npassword = pw 1\ndomain = CORP\n");
    EXPECT_TRUE(auth_files().empty());
    struct stat dir_st {};
    ASSERT_EQ(::stat(private_temp_dir().c_str(), &dir_st), 0);
    EXPECT_EQ(dir_st.st_mode & 0777, 0700u);
}

TEST_F(SmbListingTest, WithoutSmbclientTheErrorSaysHowToInstallIt) {
    ScopedEnv path("PATH", (dir_ / "empty").string());
    EXPECT_EQ(error_of(list_once({"SMB", "127.0.0.1", 1, "", "", "", false})),
              "SMB on Linux needs smbclient. Install it with: sudo apt install smbclient");
}

}  // namespace
}  // namespace velmora::test
