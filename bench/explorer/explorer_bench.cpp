// Listing a folder of 10,000 entries on loopback servers: our listing (the worker with its sort)
// against the command-line clients reading the same folder, in one run.
//
//   bench_explorer
//
// The servers are the tests' own (pyftpdlib with MLSD, smbd, sshd), started on 127.0.0.1 with
// private configurations in a scratch folder that is removed afterwards. Needs root (test users).

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "explorer/remote_listing.h"
#include "platform/process.h"
#include "storage/storage_paths.h"
#include "support/bench_util.h"
#include "support/file_tree.h"
#include "support/quiet_run.h"
#include "support/remote_servers.h"

namespace fs = std::filesystem;
using namespace velmora;

namespace {

constexpr int ENTRIES = 10000;

// A thousand folders and nine thousand files with mixed-case names, so the sort has work to do.
void make_folder(const fs::path& folder) {
    fs::create_directories(folder);
    for (int i = 0; i < ENTRIES; ++i) {
        std::string name = (i % 3 ? "Report " : "report ") + std::to_string((i * 7919) % ENTRIES);
        if (i % 10 == 0) {
            fs::create_directory(folder / (name + " folder"));
        } else {
            std::ofstream(folder / (name + ".txt")) << "x";
        }
    }
}

// Lists through our worker and checks that every entry arrived.
void list_ours(const ListingRequest& request) {
    std::size_t count = 0;
    std::string error;
    _explorer_list_remote(request, [&](UiEvent e) {
        if (auto* entries = std::get_if<ExplorerEntriesEvent>(&e)) {
            count = entries->entries.size();
        } else if (auto* failure = std::get_if<ExplorerErrorEvent>(&e)) {
            error = failure->error;
        }
    });
    if (count != ENTRIES) {
        throw std::runtime_error(request.protocol + " listing gave " + std::to_string(count) + " entries " +
                                 error);
    }
}

}  // namespace

int main() {
    fs::path root = bench::make_scratch_folder("explorer");
    int status = 0;
    try {
        StoragePaths paths = compute_storage_paths([](const std::string&) { return std::nullopt; },
                                                   root / "home", root / "resources");
        set_storage_paths(paths);
        fs::create_directories(paths.DATA_DIR);
        // The servers run as other users, who must reach the folder.
        fs::permissions(root, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
        make_folder(root / "smb/public/big");
        fs::path big = root / "smb/public/big";

        test::PyFtpServer ftp(root / "ftp", root / "smb/public", true);
        test::SmbServer smb(root / "smb");
        test::SshServer ssh(root / "sshd");
        fs::path key = ssh.client_key();
        fs::path batch = root / "sftp.batch";
        std::ofstream(batch) << "ls -1 \"" << big.string() << "\"\n";

        std::printf("Listing a folder of %d entries on 127.0.0.1 (best of 3)\n", ENTRIES);
        ListingRequest ftp_request{"FTP", "127.0.0.1", ftp.port(), "", "", "/big", false};
        double ours = bench::best_seconds([&] { list_ours(ftp_request); });
        double peer = bench::best_seconds([&] {
            bench::run_quiet({"curl", "-s", "--noproxy", "*", "-X", "MLSD",
                              "ftp://127.0.0.1:" + std::to_string(ftp.port()) + "/big/"});
        });
        bench::report("FTP listing", ours, "curl -s -X MLSD", peer, "at most 1.2");

        ListingRequest smb_request{"SMB", "127.0.0.1", smb.port(), "", "", "public\\big", false};
        ours = bench::best_seconds([&] { list_ours(smb_request); });
        peer = bench::best_seconds([&] {
            bench::run_quiet({"env", "LC_ALL=C", "smbclient", "-p", std::to_string(smb.port()), "-N",
                              "//127.0.0.1/public", "-c", "ls", "-D", "big"});
        });
        bench::report("SMB listing", ours, "smbclient -c ls", peer, "at most 1.2");

        ListingRequest sftp_request{"SFTP",         "127.0.0.1",  ssh.port(), ssh.user(),
                                    ssh.password(), big.string(), false};
        ours = bench::best_seconds([&] { list_ours(sftp_request); });
        peer = bench::best_seconds([&] {
            bench::run_quiet({"sftp", "-q", "-b", batch.string(), "-i", key.string(), "-o",
                              "IdentitiesOnly=yes", "-o", "StrictHostKeyChecking=no", "-o",
                              "UserKnownHostsFile=/dev/null", "-o", "GlobalKnownHostsFile=/dev/null", "-F",
                              "/dev/null", "-P", std::to_string(ssh.port()), ssh.user() + "@127.0.0.1"});
        });
        bench::report("SFTP listing", ours, "sftp -b (ls -1)", peer, "at most 1.2");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_explorer: %s\n", e.what());
        status = 1;
    }
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return status;
}
