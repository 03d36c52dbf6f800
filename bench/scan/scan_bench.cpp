// Scanner throughput against openssl and sha256sum run on every core, on the same files in one run.
//
//   bench_scan [FOLDER]   (default: a fresh folder under the temporary folder, removed afterwards)
//
// Two trees: eight large files of 128 MiB (1 GiB), and 20,000 small files of 1-16 KiB with a mix
// of names, some with risky extensions so the heuristics do their work. Heuristics on, no ClamAV.
// The peers run one process per core at once (xargs -P with this process's core count, so a run
// under taskset compares like with like); the scan runs with its workers and, for the speed-up,
// on one thread.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "common/ui_event.h"
#include "platform/core_count.h"
#include "platform/system_paths.h"
#include "scan/scanner.h"
#include "storage/storage_paths.h"
#include "support/bench_util.h"
#include "support/quiet_run.h"

namespace fs = std::filesystem;
using namespace velmora;

namespace {

// Written in pieces, so generating the tree does not raise the peak memory being measured.
void write_random(const fs::path& file, std::size_t size, std::mt19937_64& random) {
    std::vector<std::uint64_t> words(1 << 17);
    std::ofstream out(file, std::ios::binary);
    for (std::size_t done = 0; done < size;) {
        for (auto& w : words) {
            w = random();
        }
        std::size_t n = std::min(size - done, words.size() * 8);
        out.write(reinterpret_cast<const char*>(words.data()), static_cast<std::streamsize>(n));
        done += n;
    }
}

std::vector<std::string> files_of(const fs::path& root) {
    std::vector<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (e.is_regular_file()) {
            files.push_back(e.path().string());
        }
    }
    return files;
}

// Scans and returns the number of results, so nothing is optimised away. Workers 0: the default.
std::size_t run_scanner(const fs::path& target, std::size_t workers = 0) {
    std::size_t results = 0;
    Scanner scanner([&](UiEvent e) { results += std::holds_alternative<ResultEvent>(e); });
    scanner.clamscan.reset();  // ClamAV's start-up cost per file would dwarf everything measured here
    if (workers > 0) {
        scanner.workers = workers;
    }
    scanner.scan(target);
    return results;
}

// The milliseconds from the stop to the done event of a scan busy with large files.
double stop_to_done_ms(const fs::path& target) {
    std::atomic<bool> done{false};
    std::chrono::steady_clock::time_point done_at;
    Scanner scanner([&](UiEvent e) {
        if (std::holds_alternative<ScanDoneEvent>(e)) {
            done_at = std::chrono::steady_clock::now();
            done = true;
        }
    });
    scanner.clamscan.reset();
    std::thread worker([&] { scanner.scan(target); });
    std::this_thread::sleep_for(std::chrono::milliseconds(60));  // every worker well into a file
    auto stopped_at = std::chrono::steady_clock::now();
    scanner.stop = true;
    worker.join();
    return done ? std::chrono::duration<double, std::milli>(done_at - stopped_at).count() : -1;
}

// The processor seconds of this process per second of the body's wall time.
double busy_cores(const std::function<void()>& body) {
    double cpu = bench::own_cpu_seconds();
    double wall = bench::best_seconds(body, 1);
    return (bench::own_cpu_seconds() - cpu) / wall;
}

// "find ROOT -type f -print0 | xargs -0 -P CORES [-n1] TOOL...".
std::vector<std::string> on_every_core(const fs::path& root, std::size_t cores, bool one_file_each,
                                       const std::string& tool) {
    return {"sh", "-c",
            "find '" + root.string() + "' -type f -print0 | xargs -0 -P" + std::to_string(cores) +
                (one_file_each ? " -n1 " : " ") + tool};
}

}  // namespace

int main(int argc, char** argv) {
    bool own_folder = argc < 2;
    fs::path root = own_folder
                        ? fs::temp_directory_path() / ("velmora-bench-scan-" + std::to_string(::getpid()))
                        : fs::path(argv[1]);
    fs::create_directories(root);
    // A data folder of its own, so the benchmark never touches the user's.
    StoragePaths paths = compute_storage_paths([](const std::string&) { return std::nullopt; }, root / "home",
                                               root / "resources");
    set_storage_paths(paths);
    Scanner::heuristics = true;

    std::mt19937_64 random(42);
    fs::path large = root / "large", small = root / "small";
    if (!fs::exists(large)) {
        fs::create_directories(large);
        for (int i = 0; i < 8; ++i) {
            write_random(large / ("image" + std::to_string(i) + ".dat"), 128u << 20, random);
        }
    }
    if (!fs::exists(small)) {
        const char* names[] = {".txt", ".jpg", ".pdf", ".exe", ".dll", ".zip", ".docx", ".js"};
        for (int i = 0; i < 20000; ++i) {
            fs::path folder = small / ("d" + std::to_string(i / 200));
            fs::create_directories(folder);
            write_random(folder / ("f" + std::to_string(i) + names[i % 8]), 1024 + random() % 15360, random);
        }
    }
    auto large_files = files_of(large);
    std::vector<std::string> ssl_large{"openssl", "dgst", "-sha256"};
    ssl_large.insert(ssl_large.end(), large_files.begin(), large_files.end());
    std::size_t cores = usable_cores();
    std::printf("cores: %zu (this process may run on; the scan's workers and xargs -P use it)\n", cores);

    run_scanner(large);  // warm the file cache
    auto large_times = bench::best_seconds_in_turn(
        {[&] { run_scanner(large); }, [&] { run_scanner(large, 1); },
         [&] { bench::run_quiet(on_every_core(large, cores, true, "openssl dgst -sha256")); },
         [&] { bench::run_quiet(ssl_large); }});
    double ours_large = large_times[0], one_large = large_times[1], ssl_all = large_times[2],
           ssl_one = large_times[3];
    double gib = 1.0;
    std::printf(
        "large files: ours %.2f GiB/s, ours on one thread %.2f GiB/s, openssl on every core %.2f GiB/s, "
        "one openssl %.2f GiB/s\n",
        gib / ours_large, gib / one_large, gib / ssl_all, gib / ssl_one);
    std::printf("throughput vs openssl dgst -sha256 on every core: %.2fx (goal >= 0.80x)\n",
                ssl_all / ours_large);
    std::printf("throughput vs one thread: %.2fx (goal >= 1.80x on 2 cores); cores kept busy: %.2f\n",
                one_large / ours_large, busy_cores([&] { run_scanner(large); }));
    std::printf("one thread vs one openssl dgst -sha256: %.2fx\n", ssl_one / one_large);

    run_scanner(small);
    auto small_times = bench::best_seconds_in_turn(
        {[&] { run_scanner(small); }, [&] { run_scanner(small, 1); },
         [&] { bench::run_quiet(on_every_core(small, cores, false, "sha256sum")); }});
    double ours_small = small_times[0], one_small = small_times[1], sha_all = small_times[2];
    bench::report("20,000 small files", ours_small,
                  "find | xargs -0 -P" + std::to_string(cores) + " sha256sum", sha_all, "goal <= 1.00");
    std::printf(
        "20,000 small files on one thread: %.3f s (%.2fx the time of the workers); cores kept busy: %.2f\n",
        one_small, one_small / ours_small, busy_cores([&] { run_scanner(small); }));

    double fastest = 1e300, slowest = 0;
    for (int i = 0; i < 5; ++i) {
        double ms = stop_to_done_ms(large);
        fastest = std::min(fastest, ms);
        slowest = std::max(slowest, ms);
    }
    std::printf(
        "stop to done while the workers hash large files: %.1f to %.1f ms in 5 runs (goal within 50 ms)\n",
        fastest, slowest);
    std::printf(
        "peak memory of the whole benchmark: %.1f MiB, with files of 128 MiB hashed (flat: no file is "
        "held)\n",
        bench::peak_rss_mib());

    if (own_folder) {
        fs::remove_all(root);
    }
    return 0;
}
