// ClamAV checks of risky files: clamscan once per file against our own daemon that keeps the
// database loaded, in one run on the same files and the same database; then a scan of the folder on
// every core through one running daemon against that daemon's own client, clamdscan --multiscan
// --fdpass, on the same files.
//
//   bench_clamav [FILES]   (default 100)
//
// The database holds 300,000 generated signatures: 250,000 MD5 signatures of random contents (as
// `sigtool --md5` writes them) and 50,000 body signatures of random bytes, plus one for the
// payload that a tenth of the files carry. Goals: the daemon at least 20x faster than clamscan per
// file, and under 20 ms per file once it has loaded the database; the scan at most 1.2x the time of
// clamdscan, with the same detections.

#include <openssl/evp.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "common/hex_text.h"
#include "common/ui_event.h"
#include "common/verdict.h"
#include "platform/core_count.h"
#include "platform/find_executable.h"
#include "platform/owned_process.h"
#include "platform/private_temp.h"
#include "platform/process.h"
#include "scan/clamav_engine.h"
#include "scan/clamd_client.h"
#include "scan/scanner.h"
#include "storage/storage_paths.h"
#include "support/bench_util.h"

namespace fs = std::filesystem;
using namespace velmora;
using Clock = std::chrono::steady_clock;

namespace {

const std::string PAYLOAD = "velmora bench payload: not a virus\n";

std::string md5_hex(const std::string& content) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(content.data(), content.size(), digest, &size, EVP_md5(), nullptr);
    return hex_text({reinterpret_cast<const char*>(digest), size});
}

void write_database(const fs::path& folder, std::mt19937_64& random) {
    fs::create_directories(folder);
    std::ofstream hashes(folder / "bench.hdb");
    std::string content(256, '\0');
    for (int i = 0; i < 250000; ++i) {
        for (char& c : content) {
            c = static_cast<char>(random());
        }
        hashes << md5_hex(content) << ':' << content.size() << ":Bench.Hash." << i << '\n';
    }
    hashes << md5_hex(PAYLOAD) << ':' << PAYLOAD.size() << ":Bench.Payload\n";
    std::ofstream bodies(folder / "bench.ndb");
    unsigned char pattern[20];
    for (int i = 0; i < 50000; ++i) {
        for (unsigned char& b : pattern) {
            b = static_cast<unsigned char>(random());
        }
        bodies << "Bench.Body." << i
               << ":0:*:" << hex_text({reinterpret_cast<const char*>(pattern), sizeof pattern}) << '\n';
    }
}

long rss_kib(long pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

struct Run {
    double seconds = 0;
    double first_seconds = 0;
    int found = 0;
};

Run check_all(ClamavEngine& engine, const std::vector<fs::path>& files, long* daemon_kib) {
    std::atomic<bool> stop{false};
    Run run;
    auto start = Clock::now();
    for (std::size_t i = 0; i < files.size(); ++i) {
        run.found += engine.detect(files[i], stop) ? 1 : 0;
        if (i == 0) {
            run.first_seconds = std::chrono::duration<double>(Clock::now() - start).count();
        }
    }
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (daemon_kib) {
        *daemon_kib = rss_kib(PrivateClamd::instance().pid());
    }
    engine.finish();
    return run;
}

// A daemon as a system runs one, on the bench's database, answering on `socket`.
long start_daemon(const fs::path& root, const fs::path& config) {
    fs::path socket = root / "clamd.sock";
    std::ofstream(config) << "LocalSocket " << socket.string() << "\nFixStaleSocket yes\nForeground yes\n"
                          << "LogSyslog no\nDatabaseDirectory " << (root / "db").string() << "\n";
    OwnedProcess daemon =
        start_owned_process({"/usr/sbin/clamd", "--config-file=" + config.string()}, root / "clamd.log");
    auto give_up = Clock::now() + std::chrono::minutes(2);
    while (daemon.pid > 0 && Clock::now() < give_up) {
        auto pong = clamd_command(socket, "PING", std::chrono::seconds(1));
        if (pong && *pong == "PONG") {
            return daemon.pid;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::fprintf(stderr, "the daemon did not start: %s\n", daemon.error.c_str());
    if (daemon.pid > 0) {
        end_owned_process(daemon.pid, std::chrono::seconds(2));
    }
    return -1;
}

// A scan of `folder` through the daemon of `config`: its seconds and its THREAT rows.
Run scan_through(const fs::path& folder, const fs::path& clamscan, const fs::path& config,
                 std::size_t workers) {
    Run run;
    Scanner scanner([&](UiEvent e) {
        auto* result = std::get_if<ResultEvent>(&e);
        run.found += result && result->verdict == THREAT ? 1 : 0;
    });
    scanner.clamscan = clamscan;
    scanner.clamav_setup_for = [&](const fs::path& tool) {
        return ClamavSetup{tool, std::nullopt, config, std::nullopt};
    };
    scanner.workers = workers;
    auto start = Clock::now();
    scanner.scan(folder);
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return run;
}

Run clamdscan(const fs::path& folder, const fs::path& config) {
    ProcessOptions options;
    options.argv = {"clamdscan",    "--config-file=" + config.string(),
                    "--multiscan",  "--fdpass",
                    "--no-summary", folder.string()};
    Run run;
    auto start = Clock::now();
    ProcessResult result = run_process(options);
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (std::size_t at = 0; (at = result.out.find(" FOUND\n", at)) != std::string::npos; ++at) {
        ++run.found;
    }
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    int count = argc > 1 ? std::max(2, std::atoi(argv[1])) : 100;
    auto clamscan = find_executable("clamscan");
    std::error_code ec;
    if (!clamscan || !fs::exists("/usr/sbin/clamd", ec)) {
        std::fprintf(stderr, "clamscan and clamd are needed (scripts/install-deps installs them)\n");
        return 1;
    }
    fs::path root = private_temp_dir() / ("bench-clamav-" + std::to_string(::getpid()));
    std::mt19937_64 random(20);
    std::printf("writing 300,000 signatures and %d risky files...\n", count);
    write_database(root / "db", random);
    std::vector<fs::path> files;
    for (int i = 0; i < count; ++i) {
        fs::path file = root / "files" / ("setup-" + std::to_string(i) + ".exe");
        fs::create_directories(file.parent_path());
        std::string content(16 * 1024, '\0');
        for (char& c : content) {
            c = static_cast<char>(random());
        }
        std::ofstream(file, std::ios::binary) << (i % 10 == 0 ? PAYLOAD : content);
        files.push_back(file);
    }

    // clamscan is given the database the way a wrapper would: through its --database option.
    fs::path wrapper = root / "bin" / "clamscan";
    fs::create_directories(wrapper.parent_path());
    std::ofstream(wrapper) << "#!/bin/sh\nexec '" << clamscan->string() << "' --database='"
                           << (root / "db").string() << "' \"$@\"\n";
    fs::permissions(wrapper, fs::perms::owner_all);

    ClamavEngine per_file({wrapper, std::nullopt, std::nullopt, std::nullopt});
    Run peer = check_all(per_file, files, nullptr);
    long daemon_kib = -1;
    ClamavEngine daemon({wrapper, fs::path("/usr/sbin/clamd"), std::nullopt, root / "db"});
    Run ours = check_all(daemon, files, &daemon_kib);

    double loaded_ms = (ours.seconds - ours.first_seconds) / (count - 1) * 1000;
    std::printf("clamscan per file: %.2f s for %d files (%.0f ms per file), %d found\n", peer.seconds, count,
                peer.seconds / count * 1000, peer.found);
    std::printf(
        "our daemon: %.2f s for %d files, of which %.2f s to start it and check the first; %.2f ms per file "
        "once loaded (goal under 20 ms), %d found\n",
        ours.seconds, count, ours.first_seconds, loaded_ms, ours.found);
    std::printf("daemon memory: %.0f MiB resident\n", daemon_kib / 1024.0);
    bench::report("clamav " + std::to_string(count) + " files", ours.seconds, "clamscan per file",
                  peer.seconds, "daemon at least 20x faster: ratio at most 0.05");

    // One running daemon for both: a scan of the folder on every core, and clamdscan.
    std::size_t cores = usable_cores();
    std::printf("cores: %zu\n", cores);
    StoragePaths paths = compute_storage_paths([](const std::string&) { return std::nullopt; }, root / "home",
                                               root / "resources");
    set_storage_paths(paths);  // the scanner's data folder is the bench's own
    fs::path config = root / "clamd.conf";
    long daemon_pid = start_daemon(root, config);
    if (daemon_pid <= 0) {
        fs::remove_all(root, ec);
        return 1;
    }
    Run scan_one{1e300}, scan_all{1e300}, multiscan{1e300};
    auto keep_faster = [](Run& best, Run run) { best = run.seconds < best.seconds ? run : best; };
    for (int i = 0; i < 3; ++i) {
        keep_faster(scan_all, scan_through(root / "files", wrapper, config, cores));
        keep_faster(multiscan, clamdscan(root / "files", config));
        keep_faster(scan_one, scan_through(root / "files", wrapper, config, 1));
    }
    end_owned_process(daemon_pid, std::chrono::seconds(2));
    std::printf(
        "scan through one daemon: %.3f s on %zu workers, %.3f s on one thread, %d and %d found; "
        "clamdscan --multiscan --fdpass %.3f s, %d found\n",
        scan_all.seconds, cores, scan_one.seconds, scan_all.found, scan_one.found, multiscan.seconds,
        multiscan.found);
    bench::report("scan of " + std::to_string(count) + " risky files", scan_all.seconds,
                  "clamdscan --multiscan --fdpass", multiscan.seconds, "goal <= 1.20, the same detections");
    fs::remove_all(root, ec);
    bool same =
        ours.found == peer.found && scan_all.found == multiscan.found && scan_one.found == multiscan.found;
    return same ? 0 : 1;
}
