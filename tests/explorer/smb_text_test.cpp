/*
 * Checks the SMB engine's text functions without any server. It covers the smbclient argument list
 * built from host, port, path and login, the login arguments made from a user and password, and
 * the failure picked out of smbclient's output and exit code. It also covers the share-list and
 * folder-line parsers and the Windows UNC names and file-manager addresses. Each test walks a
 * table of inputs and exact expected outputs.
 */
#include <gtest/gtest.h>

#include "listing_fixture.h"

#include "explorer/smb_location.h"
#include "explorer/smb_text.h"

namespace velmora {
namespace {

using Args = std::vector<std::string>;

TEST(SmbclientArguments, ShareListOrFolderWithTheLoginOrNone) {
    struct Case {
        const char* host;
        const char* path;
        Args login;
        Args args;
    };
    // An empty login gets -N added, while a non-empty login is copied as given. An empty or
    // separator-only path asks for the share list with -g -L. Otherwise the first path part is the
    // share, and the rest, with mixed separators turned to backslashes and the trailing one
    // dropped, goes to -D. For example, "docs\\reports/2024\\" gives share docs and folder
    // reports\\2024.
    const Case cases[] = {
        {"127.0.0.1", "", {}, {"-p", "4445", "-N", "-g", "-L", "//127.0.0.1"}},
        {"\\\\server/", "/\\", {"--user=ana"}, {"-p", "4445", "--user=ana", "-g", "-L", "//server"}},
        {"server", "docs", {}, {"-p", "4445", "-N", "//server/docs", "-c", "ls"}},
        {"server",
         "docs\\reports/2024\\",
         {},
         {"-p", "4445", "-N", "//server/docs", "-c", "ls", "-D", "reports\\2024"}},
        {"server",
         "/My Share/a b",
         {"--user=ana", "-N"},
         {"-p", "4445", "--user=ana", "-N", "//server/My Share", "-c", "ls", "-D", "a b"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(smbclient_arguments(c.host, 4445, c.path, c.login), c.args) << c.host << " " << c.path;
    }
}

TEST(SmbclientLogin, UserAndDomainAsArgumentsThePasswordNever) {
    struct Case {
        const char* user;
        const char* password;
        Args login;
    };
    // The user splits at its last backslash, so "A\\B\\carol" gives user carol and workgroup A\\B.
    // -N is added only for a named user with an empty password. A user that starts with a dash
    // stays inside --user=, so smbclient cannot read it as an option.
    const Case cases[] = {
        {"", "", {}},
        {"alice", "pw", {"--user=alice"}},
        {"CORP\\alice", "p w", {"--user=alice", "--workgroup=CORP"}},
        {"A\\B\\carol", "", {"--user=carol", "--workgroup=A\\B", "-N"}},
        {"", "secret", {"--user="}},
        {"-N", " lead", {"--user=-N"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(smbclient_login(c.user, c.password), c.login) << c.user;
    }
    // smbclient reads the password up to a line break, and a '%' in the user name as the start of a
    // password.
    EXPECT_THROW(smbclient_login("alice\ndomain = X", "pw"), std::invalid_argument);
    // A carriage return in the password is refused just like a line feed.
    EXPECT_THROW(smbclient_login("alice", "pw\rusername = root"), std::invalid_argument);
    EXPECT_THROW(smbclient_login("alice%guess", "pw"), std::invalid_argument);
}

TEST(SmbclientFailure, StatusLineFirstThenExitCodeOnlyForTheShareList) {
    struct Case {
        const char* output;
        int exit_code;
        bool share_list;
        std::optional<std::string> failure;
    };
    // A status line wins whatever the exit code, even 0. With none, a failed share list falls back
    // to its last non-blank line, trimmed, or to the exit code when the output is blank. A folder
    // listing with a nonzero exit and no status line is not a failure. Entry lines and share rows
    // that merely hold NT_STATUS_ in a name or comment never count.
    const Case cases[] = {
        {"Disk|docs|x\n", 0, true, std::nullopt},
        {"session setup failed: NT_STATUS_LOGON_FAILURE\n", 1, true,
         "session setup failed: NT_STATUS_LOGON_FAILURE"},
        {"  x  A 1  Mon Jan  1 10:00:00 2024\n  tree connect failed: NT_STATUS_BAD_NETWORK_NAME  \n", 0,
         false, "tree connect failed: NT_STATUS_BAD_NETWORK_NAME"},
        {"first\nlast line  \n\n", 1, true, "last line"},
        {"", 255, true, "smbclient exit code 255"},
        {"  \n", 1, true, "smbclient exit code 1"},
        {"some warning\n", 1, false, std::nullopt},
        // Entries named with the word are entries, not failures.
        {"  NT_STATUS_ACCESS_DENIED.txt      A 1  Mon Jan  1 10:00:00 2024\n  b.txt  A 1  Mon Jan  1 "
         "10:00:00 "
         "2024\n",
         0, false, std::nullopt},
        {"  NT_STATUS_x  D 0  Mon Jan  1 10:00:00 2024\ntree connect failed: NT_STATUS_ACCESS_DENIED\n", 1,
         false, "tree connect failed: NT_STATUS_ACCESS_DENIED"},
        {"Disk|NT_STATUS_share|NT_STATUS_ comment\nIPC|IPC$|IPC Service (NT_STATUS_)\n", 0, true,
         std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(smbclient_failure(c.output, c.exit_code, c.share_list), c.failure) << c.output;
    }
}

TEST(SmbShareList, DiskSharesOnly) {
    // Only Disk rows count. A blank inside a name is kept, a row without a comment field still
    // counts, and a row with an empty name is dropped.
    std::string out =
        "Disk|docs|Example documents\nIPC|IPC$|IPC Service\nPrinter|lp|x\nDisk|My "
        "Share|\nDisk|bare\nDisk||no name\nDisk|\n";
    std::vector<RemoteEntry> expected = {{"docs", true}, {"My Share", true}, {"bare", true}};
    EXPECT_EQ(parse_smb_share_list(out), expected);
}

TEST(SmbFolderLine, TheShortestNameBeforeAttributesSizeAndDate) {
    struct Case {
        const char* line;
        std::optional<RemoteEntry> entry;
    };
    // The name starts after two blanks and is the shortest text that leaves optional attribute
    // letters, a whole-number size and a full date to the end of the line. For "A B 12 x", the
    // name A leaves "B 12 x A 12 ...", where "x" is no date, and so on until "A B 12 x" fits. D or
    // DH makes a folder. ".", "..", one leading blank, a missing date or a non-numeric size give
    // no entry.
    const Case cases[] = {
        {"  My File.txt                         A     1234  Mon Jan  1 10:00:00 2024",
         RemoteEntry{"My File.txt", false}},
        {"  reports                             D        0  Tue Dec 15 19:00:00 2026",
         RemoteEntry{"reports", true}},
        {"  hidden dir                         DH        0  Tue Dec 15 19:00:00 2026",
         RemoteEntry{"hidden dir", true}},
        {"  plain                                        7  Tue Dec 15 19:00:00 2026",
         RemoteEntry{"plain", false}},
        {"  Grüße ü.txt                         N       12  Sat Feb 29 23:59:59 2020",
         RemoteEntry{"Grüße ü.txt", false}},
        {"  A B 12 x                            A       12  Sat Feb 29 23:59:59 2020",
         RemoteEntry{"A B 12 x", false}},
        {"  .                                   D        0  Tue Dec 15 19:00:00 2026", std::nullopt},
        {"  ..                                  D        0  Tue Dec 15 19:00:00 2026", std::nullopt},
        {" one blank                            A        1  Tue Dec 15 19:00:00 2026", std::nullopt},
        {"  no date                             A        1", std::nullopt},
        {"  bad size                            A       1k  Tue Dec 15 19:00:00 2026", std::nullopt},
        {"\t\t41943040 blocks of size 1024. 1234 blocks available", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        RemoteEntry entry;
        bool found = parse_smb_folder_line(c.line, entry);
        EXPECT_EQ(found, c.entry.has_value()) << c.line;
        // entry is compared only when a line parsed and an entry was expected; nothing is asked of
        // it otherwise.
        if (found && c.entry) {
            EXPECT_EQ(entry, *c.entry) << c.line;
        }
    }
}

TEST(SmbLocation, WindowsNamesAndTheFileManagerAddress) {
    // Slashes of either kind around the server are trimmed before the two leading backslashes are
    // added. A path of only separators connects to IPC$.
    EXPECT_EQ(windows_smb_server("/\\server\\/"), "\\\\server");
    EXPECT_EQ(windows_smb_unc("server", ""), "\\\\server");
    EXPECT_EQ(windows_smb_unc("server", "/docs/reports/"), "\\\\server\\docs\\reports");
    EXPECT_EQ(windows_smb_connect_name("server", "\\"), "\\\\server\\IPC$");
    EXPECT_EQ(windows_smb_connect_name("\\\\server", "docs"), "\\\\server\\docs");
    EXPECT_EQ(smb_file_manager_location("server", "docs\\reports", false), "smb://server/docs/reports");
    EXPECT_EQ(smb_file_manager_location("//server//", "", false), "smb://server/");
    EXPECT_EQ(smb_file_manager_location("server", "docs/reports", true), "\\\\server\\docs\\reports");
    EXPECT_EQ(smb_file_manager_location("\\/", "docs", false), "");
}

}  // namespace
}  // namespace velmora
