/*
 * Checks the Windows SMB listing through the WindowsNetworking interface. A recording double takes
 * the place of the system calls: it keeps each call's arguments and returns the results a test
 * sets. This lets the tests see which connection windows_smb_list makes, which connection results
 * let the listing go on, which share names it keeps and what windows_smb_disconnect cancels. The
 * last tests use the real calls: the records they build, a folder read through the file system
 * and, under Wine, the failures the listing reports.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "explorer/explorer_session.h"
#include "explorer/remote_entries.h"
#include "explorer/windows/windows_networking.h"
#include "listing_fixture.h"
#include "support/temp_dir.h"
#include "support/wine_scratch.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

using Entries = std::vector<RemoteEntry>;

// Records every call and answers with the results a test chose.
class RecordingNetworking : public WindowsNetworking {
  public:
    // One add_connection call as received. An absent password or user arrives as nullopt rather
    // than an empty string.
    struct Connection {
        std::wstring remote;
        std::optional<std::wstring> password;
        std::optional<std::wstring> user;
        DWORD flags;
    };
    // Both defaults mean success, so a test changes only the result it examines.
    DWORD connect_result = NO_ERROR;
    DWORD shares_result = NERR_Success;
    std::vector<std::wstring> shares;
    std::vector<Connection> connections;
    // Arguments of enum_shares, list_folder and cancel_connection, kept in call order.
    std::vector<std::wstring> enumerated, listed, cancelled;

    DWORD add_connection(const std::wstring& remote, const std::optional<std::wstring>& password,
                         const std::optional<std::wstring>& user, DWORD flags) override {
        connections.push_back({remote, password, user, flags});
        return connect_result;
    }
    DWORD enum_shares(const std::wstring& server, std::vector<std::wstring>& names) override {
        enumerated.push_back(server);
        names = shares;
        return shares_result;
    }
    std::vector<RemoteEntry> list_folder(const std::wstring& unc) override {
        listed.push_back(unc);
        // Every folder listing returns the same single file; the tests look at what was listed,
        // not at this entry.
        return {{"inside", false}};
    }
    void cancel_connection(const std::wstring& name) override { cancelled.push_back(name); }
};

ListingRequest smb(const std::string& host, const std::string& path, const std::string& user = "",
                   const std::string& password = "", bool remember = false) {
    // Port 445 is fixed, and remember is the last field of the request.
    return {"SMB", host, 445, user, password, path, remember};
}

TEST(WindowsSmb, AConnectionOnlyWithALoginToIpcForSharesOrToTheFolder) {
    struct Case {
        ListingRequest request;
        std::optional<RecordingNetworking::Connection> connection;
    };
    // Without a user or password nothing is connected. A login with an empty path connects to the
    // server's IPC$, and otherwise to the folder's full UNC name. remember turns into flags 1, and
    // an empty user or password is sent as absent.
    const Case cases[] = {
        {smb("server", ""), std::nullopt},
        {smb("\\\\server/", "", "alice", "pw"),
         RecordingNetworking::Connection{L"\\\\server\\IPC$", L"pw", L"alice", 0}},
        {smb("server", "/docs/reports/", "CORP\\alice", "", true),
         RecordingNetworking::Connection{L"\\\\server\\docs\\reports", std::nullopt, L"CORP\\alice", 1}},
        {smb("server", "docs", "", "pw"),
         RecordingNetworking::Connection{L"\\\\server\\docs", L"pw", std::nullopt, 0}},
    };
    for (const auto& c : cases) {
        RecordingNetworking net;
        windows_smb_list(net, c.request);
        // ASSERT stops the case before connections[0] is read from an empty vector.
        ASSERT_EQ(net.connections.size(), c.connection ? 1u : 0u) << c.request.remote_path;
        if (c.connection) {
            EXPECT_EQ(net.connections[0].remote, c.connection->remote);
            EXPECT_EQ(net.connections[0].password, c.connection->password);
            EXPECT_EQ(net.connections[0].user, c.connection->user);
            EXPECT_EQ(net.connections[0].flags, c.connection->flags);
        }
    }
}

TEST(WindowsSmb, ConnectionResultsZeroAndCredentialConflictServe) {
    for (DWORD result : {0ul, 1219ul, 5ul, 1222ul, 86ul}) {
        RecordingNetworking net;
        net.connect_result = result;
        // Only 0 and 1219 let the listing reach list_folder. Every other result throws with the
        // number in the message and lists nothing.
        bool serves = result == 0 || result == 1219;
        if (serves) {
            EXPECT_NO_THROW(windows_smb_list(net, smb("server", "docs", "alice", "pw")));
            EXPECT_EQ(net.listed, std::vector<std::wstring>{L"\\\\server\\docs"});
        } else {
            try {
                windows_smb_list(net, smb("server", "docs", "alice", "pw"));
                // Reached only when no exception was thrown.
                ADD_FAILURE() << result;
            } catch (const std::exception& e) {
                EXPECT_EQ(std::string(e.what()),
                          "Windows SMB connection failed (" + std::to_string(result) + ")");
            }
            EXPECT_TRUE(net.listed.empty());
        }
    }
}

TEST(WindowsSmb, EveryNamedShareIsListedAndAFailureNamesItsCode) {
    RecordingNetworking net;
    // The empty name is dropped, while names ending in $ are kept, so every named share is listed
    // as a folder. The share list is requested with the server name normalized to two leading
    // backslashes.
    net.shares = {L"docs", L"", L"C$", L"IPC$", L"print\u00e9r"};
    EXPECT_EQ(windows_smb_list(net, smb("//server\\", "\\")),
              (Entries{{"docs", true}, {"C$", true}, {"IPC$", true}, {"print\xc3\xa9r", true}}));
    EXPECT_EQ(net.enumerated, std::vector<std::wstring>{L"\\\\server"});
    // A failing enum_shares result appears in the message as its number.
    net.shares_result = 53;
    try {
        windows_smb_list(net, smb("server", ""));
        ADD_FAILURE();
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), "Windows could not list SMB shares (53)");
    }
}

TEST(WindowsSmb, DisconnectCancelsTheServerConnectionOnlyForSmb) {
    RecordingNetworking net;
    // Blanks and slashes around the host are trimmed. A host of only blanks and separators leads
    // to no cancel at all.
    windows_smb_disconnect(net, "  //server\\ ");
    windows_smb_disconnect(net, " \\/ ");
    EXPECT_EQ(net.cancelled, std::vector<std::wstring>{L"\\\\server"});
}

TEST(WindowsSmbSystemCalls, TheResourceAndShareRecordsAsTheFunctionsDefineThem) {
    std::wstring name = L"\\\\server\\IPC$";
    // Only the resource type and the remote name are set; every other field is zero or null.
    NETRESOURCEW r = disk_resource(name);
    EXPECT_EQ(r.dwScope, 0u);
    EXPECT_EQ(r.dwType, 1u);
    EXPECT_EQ(r.dwDisplayType, 0u);
    EXPECT_EQ(r.dwUsage, 0u);
    EXPECT_EQ(r.lpLocalName, nullptr);
    EXPECT_EQ(std::wstring(r.lpRemoteName), name);
    EXPECT_EQ(r.lpComment, nullptr);
    EXPECT_EQ(r.lpProvider, nullptr);

    // A null share name becomes an empty string here, and it is windows_smb_list that drops it.
    // The count limits how many records are read.
    wchar_t docs[] = L"docs", dollar[] = L"C$", remark[] = L"not used";
    SHARE_INFO_1 records[] = {
        {docs, STYPE_DISKTREE, remark}, {nullptr, 0, nullptr}, {dollar, STYPE_SPECIAL, nullptr}};
    EXPECT_EQ(share_names(records, 3), (std::vector<std::wstring>{L"docs", L"", L"C$"}));
    EXPECT_EQ(share_names(records, 1), (std::vector<std::wstring>{L"docs"}));
}

TEST(WindowsSmbSystemCalls, AFolderIsListedThroughTheFileSystem) {
    TempDir dir;
    dir.write(u8"share/Gr\u00fc\u00dfe.txt", "x");
    fs::create_directories(dir.path() / L"share" / L"sub folder");
    // Sorted first, so folders come before files whatever order the file system returns.
    auto entries = sort_remote_entries(system_networking().list_folder((dir.path() / L"share").wstring()));
    EXPECT_EQ(entries, (Entries{{"sub folder", true},
                                {"Gr\xc3\xbc\xc3\x9f"
                                 "e.txt",
                                 false}}));
    // A missing folder is an exception, not an empty listing.
    EXPECT_THROW(system_networking().list_folder((dir.path() / L"missing").wstring()), std::runtime_error);
}

// Wine answers the share and connection calls with fixed failures (NetShareEnum 50, the connection
// 1222); what matters here is that they become the listing's error and nothing leaks or hangs.
TEST(WindowsSmbSystemCalls, TheRealCallsReportTheirResultsAsTheListingsError) {
    // Elsewhere these calls would reach the real network, so only a Wine run goes on.
    if (!running_under_wine()) {
        GTEST_SKIP() << "on Windows these calls would reach the network";
    }
    std::string shares = error_of(list_once(smb("127.0.0.1", "")));
    // rfind with position 0 tests for the prefix only, since the code in brackets depends on what
    // Wine returns.
    EXPECT_EQ(shares.rfind("Windows could not list SMB shares (", 0), 0u) << shares;
    std::string connection = error_of(list_once(smb("127.0.0.1", "docs", "alice", "pw")));
    EXPECT_EQ(connection.rfind("Windows SMB connection failed (", 0), 0u) << connection;
    // A session with only its host set goes through the real disconnect, which must end with the
    // Disconnected status.
    ExplorerSession session;
    session.host = "127.0.0.1";
    session.disconnect();
    EXPECT_EQ(session.status, "Disconnected.");
}

}  // namespace
}  // namespace velmora::test
