// Scanner throughput against sha256sum and openssl on the same files, in one run.
//
//   bench_scan [FOLDER]   (default: a fresh folder under the temporary folder, removed afterwards)
//
// Two trees: eight large files of 128 MiB (1 GiB), and 20,000 small files of 1-16 KiB with a mix
// of names, some with risky extensions so the heuristics do their work. Heuristics on, no ClamAV.

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "common/ui_event.h"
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

// Scans and returns the number of results, so nothing is optimised away.
std::size_t run_scanner(const fs::path& target) {
    std::size_t results = 0;
    Scanner scanner([&](UiEvent e) { results += std::holds_alternative<ResultEvent>(e); });
    scanner.clamscan.reset();  // ClamAV's start-up cost per file would dwarf everything measured here
    scanner.scan(target);
    return results;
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
    auto small_files = files_of(small);
    std::vector<std::string> sha_large{"sha256sum"}, ssl_large{"openssl", "dgst", "-sha256"};
    sha_large.insert(sha_large.end(), large_files.begin(), large_files.end());
    ssl_large.insert(ssl_large.end(), large_files.begin(), large_files.end());

    run_scanner(large);  // warm the file cache
    double ours_large = bench::best_seconds([&] { run_scanner(large); });
    double ssl = bench::best_seconds([&] { bench::run_quiet(ssl_large); });
    double sha = bench::best_seconds([&] { bench::run_quiet(sha_large); });
    double gib = 1.0;
    std::printf("large files: ours %.2f GiB/s, openssl %.2f GiB/s, sha256sum %.2f GiB/s\n", gib / ours_large,
                gib / ssl, gib / sha);
    std::printf("throughput vs openssl dgst -sha256: %.2fx (goal >= 0.90x); vs sha256sum: %.2fx\n",
                ssl / ours_large, sha / ours_large);

    run_scanner(small);
    double ours_small = bench::best_seconds([&] { run_scanner(small); });
    double find = bench::best_seconds([&] {
        bench::run_quiet({"find", small.string(), "-type", "f", "-exec", "sha256sum", "{}", "+"});
    });
    bench::report("20,000 small files", ours_small, "find -exec sha256sum {} +", find, "goal <= 1.20");
    std::printf(
        "peak memory of the whole benchmark: %.1f MiB, with files of 128 MiB hashed (flat: no file is "
        "held)\n",
        bench::peak_rss_mib());

    if (own_folder) {
        fs::remove_all(root);
    }
    return 0;
}
