// The Windows build's FTP and SFTP listings, against the real servers on 127.0.0.1: the listing
// probe (tests/listing-probe), run under Wine, lists a folder through the Windows engine, and what
// it lists must be what the Linux engine lists for the same folder; a refused login must end as a
// failure. scripts/test-windows names the probe, Wine and the Wine environment in
// VELMORA_WINE_LISTING_PROBE, VELMORA_WINE and VELMORA_WINE_ENV (NAME=VALUE lines); without them
// the cases skip.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <sstream>

#include "listing_fixture.h"
#include "platform/process.h"
#include "platform/system_paths.h"
#include "support/data_dir_fixture.h"
#include "support/remote_servers.h"
#include "support/requirement.h"
#include "support/secret_canary.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

using Entries = std::vector<RemoteEntry>;

// Wine starts a program in a second or two, but in tens of seconds on a loaded machine.
constexpr std::chrono::seconds PROBE_DEADLINE{180};

struct WineProbe {
    std::string wine;
    std::string probe;
    std::map<std::string, std::optional<std::string>> env;
};

std::optional<WineProbe> wine_probe() {
    auto wine = env_value("VELMORA_WINE");
    auto probe = env_value("VELMORA_WINE_LISTING_PROBE");
    auto variables = env_value("VELMORA_WINE_ENV");
    if (!wine || !probe || !variables || wine->empty() || probe->empty()) {
        return std::nullopt;
    }
    // Headless, and the command line's UTF-8 read as UTF-8.
    WineProbe found{*wine, *probe, {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}}};
    found.env["LC_ALL"] = "C.UTF-8";
    std::istringstream lines(*variables);
    for (std::string line; std::getline(lines, line);) {
        auto equals = line.find('=');
        if (equals != std::string::npos && equals > 0) {
            found.env[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    return found;
}

// A folder of ours as Wine's Windows programs see it, on drive Z:.
std::string windows_path(const fs::path& path) {
    std::string text = "Z:" + path.string();
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

std::string unescaped_name(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        char next = text[++i];
        out += next == 't' ? '\t' : next == 'r' ? '\r' : next == 'n' ? '\n' : next;
    }
    return out;
}

struct ProbeRun {
    ProcessResult process;
    Entries entries;
};

class WineListingTest : public DataDirTest {
  protected:
    WineListingTest() {
        fs::create_directories(files() / "sub");
        fs::create_directories(files() / "dossier été");
        root_.write("files/a.txt", "abc");
        root_.write("files/Grüße aus Köln.txt", "g");
        root_.write("files/dossier été/ünï cödé.txt", "u");
        // Windows' path separator is an ordinary letter of a name on the server.
        root_.write("files/dossier été/back\\slash.txt", "b");
        // The test user of sshd reads the files.
        fs::permissions(root_.path(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    }
    void SetUp() override {
        probe_ = wine_probe();
        if (!probe_) {
            GTEST_SKIP() << "scripts/test-windows runs these cases: it builds the Windows listing probe "
                            "and names it, Wine and the Wine environment in VELMORA_WINE_LISTING_PROBE, "
                            "VELMORA_WINE and VELMORA_WINE_ENV";
        }
    }
    fs::path files() const { return root_ / "files"; }
    // The probe's %LOCALAPPDATA%: its known hosts are in velmora/known_hosts there.
    fs::path wine_data_root() const { return root_ / "wine-data"; }
    fs::path wine_known_hosts() const { return wine_data_root() / "velmora" / "known_hosts"; }

    ProbeRun run_probe(const std::string& protocol, int port, const std::string& user,
                       const std::string& path, const std::string& password) const {
        ProcessOptions options;
        options.argv = {probe_->wine, probe_->probe, "--data-root",        windows_path(wine_data_root()),
                        protocol,     "127.0.0.1",   std::to_string(port), user,
                        path};
        options.env = probe_->env;
        options.input = password + "\n";
        options.timeout = PROBE_DEADLINE;
        options.output_limit = 1 << 20;
        options.end_with_caller = true;
        ProbeRun run{run_process(options), {}};
        EXPECT_TRUE(run.process.started) << run.process.error;
        EXPECT_FALSE(run.process.timed_out)
            << "the probe did not end within " << PROBE_DEADLINE.count() << " s";
        std::istringstream lines(run.process.out);
        for (std::string line; std::getline(lines, line);) {
            auto tab = line.find('\t');
            std::string kind = line.substr(0, tab);
            if (tab == std::string::npos || (kind != "folder" && kind != "file")) {
                ADD_FAILURE() << "not an entry: " << line;
                continue;
            }
            run.entries.push_back({unescaped_name(line.substr(tab + 1)), kind == "folder"});
        }
        return run;
    }

    // The probe's listing of a folder, which must succeed and equal the Linux engine's.
    void expect_as_on_linux(const std::string& protocol, int port, const std::string& user,
                            const std::string& password, const std::string& path) {
        SCOPED_TRACE(protocol + " port " + std::to_string(port) + " " + path);
        Entries linux_entries =
            entries_of(list_once({protocol, "127.0.0.1", port, user, password, path, false}));
        EXPECT_FALSE(linux_entries.empty());
        ProbeRun windows = run_probe(protocol, port, user, path, password);
        EXPECT_EQ(windows.process.exit_code, 0) << windows.process.err;
        EXPECT_EQ(windows.entries, linux_entries) << windows.process.out;
    }

    std::optional<WineProbe> probe_;
};

TEST_F(WineListingTest, FtpWithAndWithoutMlsdListsWhatLinuxLists) {
    SecretCanary canary;
    PyFtpServer mlsd(root_ / "mlsd", files(), true, canary.value());
    PyFtpServer nlst(root_ / "nlst", files(), false, canary.value());
    for (const PyFtpServer* server : {&mlsd, &nlst}) {
        for (const char* path : {"/", "/dossier été"}) {
            expect_as_on_linux("FTP", server->port(), server->user(), server->password(), path);
        }
    }
    EXPECT_EQ(canary.sightings(), std::vector<std::string>{});
    EXPECT_FALSE(canary.children_seen().empty()) << "the watch saw no Wine process";
}

TEST_F(WineListingTest, AnonymousFtpOnVsftpdListsWhatLinuxLists) {
    VELMORA_REQUIRE_ROOT("vsftpd serves anonymous users from a changed root");
    VsftpdServer server(root_ / "vsftpd", files());
    for (const char* path : {"/", "/dossier été"}) {
        expect_as_on_linux("FTP", server.port(), "", "", path);
    }
}

TEST_F(WineListingTest, SftpListsWhatLinuxListsWithTheHostKeyItKnowsAndRefusesAnother) {
    VELMORA_REQUIRE_ROOT("sshd logs in a system account made for the test");
    SecretCanary canary;
    SshServer server(root_ / "sshd", "ed25519", canary.value());
    // The key this server has, as the program records it: "[host]:port type key".
    std::istringstream public_key(read_file(root_ / "sshd" / "host_key.pub"));
    std::string type, key;
    public_key >> type >> key;
    const std::string known = "[127.0.0.1]:" + std::to_string(server.port()) + " " + type + " " + key + "\n";
    root_.write(fs::relative(wine_known_hosts(), root_.path()), known);
    for (const fs::path& folder : {files(), files() / "dossier été"}) {
        expect_as_on_linux("SFTP", server.port(), server.user(), server.password(), folder.string());
    }
    EXPECT_EQ(read_file(wine_known_hosts()), known) << "a known key is not recorded again";
    EXPECT_EQ(canary.sightings(), std::vector<std::string>{});

    server.restart("ed25519");
    ProbeRun refused = run_probe("SFTP", server.port(), server.user(), files().string(), server.password());
    EXPECT_EQ(refused.process.exit_code, 1);
    EXPECT_EQ(refused.entries, Entries{});
    EXPECT_NE(refused.process.err.find("has changed"), std::string::npos) << refused.process.err;
    EXPECT_EQ(read_file(wine_known_hosts()), known) << "a changed key is never recorded";
}

TEST_F(WineListingTest, AWrongPasswordIsAFailureNotAnEmptyListing) {
    VELMORA_REQUIRE_ROOT("sshd logs in a system account made for the test");
    PyFtpServer ftp(root_ / "ftpd", files(), true);
    SshServer ssh(root_ / "sshd");
    struct Case {
        const char* protocol;
        int port;
        std::string user;
        std::string path;
        const char* text;
    };
    const Case cases[] = {
        {"FTP", ftp.port(), ftp.user(), "/", "530"},
        {"SFTP", ssh.port(), ssh.user(), files().string(), "Access denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.protocol);
        ProbeRun run = run_probe(c.protocol, c.port, c.user, c.path, "not it");
        EXPECT_EQ(run.process.exit_code, 1);
        EXPECT_EQ(run.process.out, "");
        EXPECT_NE(run.process.err.find(c.text), std::string::npos) << run.process.err;
        EXPECT_EQ(run.process.err.find("not it"), std::string::npos) << run.process.err;
    }
}

}  // namespace
}  // namespace velmora::test
