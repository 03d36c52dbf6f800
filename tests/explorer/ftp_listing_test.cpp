#include <gtest/gtest.h>

#include <chrono>

#include "case_variants.h"
#include "explorer/ftp_listing.h"
#include "listing_fixture.h"
#include "support/closed_port.h"
#include "support/remote_servers.h"
#include "support/requirement.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

using Entries = std::vector<RemoteEntry>;

class FtpListingTest : public ::testing::Test {
  protected:
    FtpListingTest() {
        // The root holds folders Zeta, alpha and "folder with spaces" (with Grüße/sub below it)
        // and the files A.txt and b.txt. Writing a file creates its parent folders.
        fs::create_directories(root() / "Zeta");
        fs::create_directories(root() / "alpha");
        fs::create_directories(root() / "folder with spaces" / "Grüße");
        dir_.write("root/b.txt", "b");
        dir_.write("root/A.txt", "a");
        dir_.write("root/folder with spaces/Grüße/ünï cödé.txt", "u");
        dir_.write("root/folder with spaces/Grüße/sub/x", "x");
    }
    fs::path root() const { return dir_ / "root"; }
    ListingRequest request(int port, const std::string& path, const std::string& user = "",
                           const std::string& password = "") const {
        return {"FTP", "127.0.0.1", port, user, password, path, false};
    }
    TempDir dir_;
};

TEST_F(FtpListingTest, MlsdGivesFoldersAndFilesInTheSortOrderForAnonymousAndAUser) {
    // The last argument is true here and false in WithoutMlsdEveryNameIsAFile, which expects no
    // folder flags.
    PyFtpServer server(dir_.path(), root(), true);
    const Entries expected = {
        {"alpha", true}, {"folder with spaces", true}, {"Zeta", true}, {"A.txt", false}, {"b.txt", false}};
    for (auto [user, password] :
         {std::pair<std::string, std::string>{"", ""}, {server.user(), server.password()}}) {
        // "", "/" and "//" all list the root, and the event echoes each of them unchanged as
        // remote_path.
        for (const char* path : {"", "/", "//"}) {
            UiEvent event = list_once(request(server.port(), path, user, password));
            EXPECT_EQ(entries_of(event), expected) << user << " " << path;
            if (auto* e = std::get_if<ExplorerEntriesEvent>(&event)) {
                EXPECT_EQ(e->protocol, "FTP");
                EXPECT_EQ(e->remote_path, path) << "the path exactly as requested";
            }
        }
    }
}

TEST_F(FtpListingTest, FolderNamesWithBlanksAndUtf8) {
    PyFtpServer server(dir_.path(), root(), true);
    EXPECT_EQ(entries_of(list_once(request(server.port(), "/folder with spaces/Grüße"))),
              (Entries{{"sub", true}, {"ünï cödé.txt", false}}));
    // A path with no leading slash and with a trailing slash lists the same kind of folder.
    EXPECT_EQ(entries_of(list_once(request(server.port(), "folder with spaces/Grüße/sub/"))),
              (Entries{{"x", false}}));
}

TEST_F(FtpListingTest, WithoutMlsdEveryNameIsAFile) {
    VELMORA_REQUIRE_ROOT("vsftpd serves anonymous users from a changed root");
    PyFtpServer pyftpd(dir_.path() / "py", root(), false);
    VsftpdServer vsftpd(dir_.path() / "vs", root());
    // With no folder flags, every entry is a file, so one lower-case order runs over all five:
    // A.txt, alpha, b.txt, folder with spaces, Zeta.
    const Entries expected = {
        {"A.txt", false}, {"alpha", false}, {"b.txt", false}, {"folder with spaces", false}, {"Zeta", false}};
    for (int port : {pyftpd.port(), vsftpd.port()}) {
        EXPECT_EQ(entries_of(list_once(request(port, "/"))), expected) << port;
        EXPECT_EQ(entries_of(list_once(request(port, "/folder with spaces/Grüße"))),
                  (Entries{{"sub", false}, {"ünï cödé.txt", false}}))
            << port;
    }
}

// 120 case variants of readme.txt share one lower-case key and one kind. Sorting must therefore
// leave ftp_list's order untouched.
TEST_F(FtpListingTest, EqualKeysKeepTheServersOrder) {
    // One key for all: the shown order is the server's own.
    const unsigned files = 120;
    for (unsigned i = 0; i < files; ++i) {
        dir_.write("root/pub/" + case_variant("readme.txt", i), "r");
    }
    PyFtpServer server(dir_.path(), root(), true);
    Entries raw = ftp_list("127.0.0.1", server.port(), "", "", "/pub");
    ASSERT_EQ(raw.size(), files);
    EXPECT_EQ(entries_of(list_once(request(server.port(), "/pub"))), raw);
}

TEST_F(FtpListingTest, FailuresEndInOneErrorWithTheServersOrTheClientsText) {
    PyFtpServer server(dir_.path(), root(), true);
    int closed = closed_local_port();
    struct Case {
        const char* what;
        ListingRequest request;
        const char* text;
    };
    // Server refusals surface the server's reply code (530 for login, 550 for a missing folder),
    // and a closed port surfaces the client's own text.
    const Case cases[] = {
        {"refused login", request(server.port(), "/", "reader", "wrong password"), "530"},
        {"unknown user", request(server.port(), "/", "nobody-here", "x"), "530"},
        {"missing folder", request(server.port(), "/no such folder"), "550"},
        {"closed port", request(closed, "/"), "Couldn't connect to server"},
    };
    for (const auto& c : cases) {
        std::string error = error_of(list_once(c.request));
        EXPECT_NE(error.find(c.text), std::string::npos) << c.what << ": " << error;
        // The typed password never appears in the error text.
        EXPECT_EQ(error.find("wrong password"), std::string::npos) << c.what;
    }
}

// The server accepts the connection but never answers. The error must say time-out after at least
// 14 s, which allows slack on a 15 s limit.
TEST_F(FtpListingTest, ASilentServerEndsWithATimeOutAfterFifteenSeconds) {
    SilentServer silent;
    auto start = std::chrono::steady_clock::now();
    std::string error = error_of(list_once(request(silent.port(), "/", "reader", "s3cret-pass")));
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_NE(error.find("time-out"), std::string::npos) << error;
    EXPECT_EQ(error.find("s3cret-pass"), std::string::npos) << error;
    EXPECT_GE(took, std::chrono::seconds(14));
    // The time-out and the time to give up; what a busy machine adds is far less than this.
    EXPECT_LT(took, std::chrono::seconds(60));
}

}  // namespace
}  // namespace velmora::test
