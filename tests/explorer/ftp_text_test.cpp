/*
 * Checks the FTP text helpers with no server: ftp_folder_url, and the parsers that turn MLSD and
 * NLST output into RemoteEntry lists.
 */
#include <gtest/gtest.h>

#include "listing_fixture.h"

#include "explorer/ftp_text.h"

namespace velmora {
namespace {

// The URL path always begins with %2F, so it names the folder from the server's root. Empty
// segments from doubled or trailing slashes are dropped. Each segment is percent-encoded as UTF-8
// bytes, including '%' itself (%20 becomes %2520), and an IPv6 host is put in brackets.
TEST(FtpFolderUrl, StartsAtTheRootAndEscapesEverySegment) {
    struct Case {
        const char* host;
        const char* path;
        const char* url;
    };
    const Case cases[] = {
        {"127.0.0.1", "", "ftp://127.0.0.1:2121/%2F/"},
        {"127.0.0.1", "/", "ftp://127.0.0.1:2121/%2F/"},
        {"127.0.0.1", "/pub", "ftp://127.0.0.1:2121/%2Fpub/"},
        {"127.0.0.1", "pub//sub/", "ftp://127.0.0.1:2121/%2Fpub/sub/"},
        {"127.0.0.1", "/my folder/Grüße", "ftp://127.0.0.1:2121/%2Fmy%20folder/Gr%C3%BC%C3%9Fe/"},
        {"127.0.0.1", "/a#b?c;d%20", "ftp://127.0.0.1:2121/%2Fa%23b%3Fc%3Bd%2520/"},
        {"::1", "/x", "ftp://[::1]:2121/%2Fx/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ftp_folder_url(c.host, 2121, c.path), c.url) << c.path;
    }
}

// The name is everything after the blank that ends the facts, so "; " inside a name survives. The
// type fact is matched without case, and cdir and pdir lines are dropped. Other types and a
// missing type give files, while a line with no blank and an empty line give nothing. The last
// line is parsed even with no CRLF.
TEST(MlsdListing, NameAfterTheFactsAndFoldersByTheirTypeFact) {
    std::string listing =
        "type=dir;modify=20240101000000;perm=el; docs\r\n"
        "type=file;size=12;modify=20240101000000;perm=r; my file; with semicolon.txt\r\n"
        "Type=DIR;perm=el; Upper Type\r\n"
        "type=cdir;perm=el; /pub\r\n"
        "type=pdir;perm=el; /\r\n"
        "type=OS.unix=slink:/x; link\r\n"
        "size=3; no type\r\n"
        "garbage-without-blank\r\n"
        "\r\n"
        "type=file; ünïcödé.txt";
    std::vector<RemoteEntry> expected = {{"docs", true},       {"my file; with semicolon.txt", false},
                                         {"Upper Type", true}, {"link", false},
                                         {"no type", false},   {"ünïcödé.txt", false}};
    EXPECT_EQ(parse_mlsd_listing(listing), expected);
}

// NLST carries names only, so each is a file. Lines split on CRLF or LF, and empty lines are
// skipped.
TEST(NlstListing, EveryNameIsAFile) {
    std::vector<RemoteEntry> expected = {{"pub", false}, {"a file.txt", false}, {"ü", false}};
    EXPECT_EQ(parse_nlst_listing("pub\r\na file.txt\r\n\r\nü\n"), expected);
    EXPECT_TRUE(parse_nlst_listing("").empty());
}

}  // namespace
}  // namespace velmora
