// The cleaner's inspection against `du -sb` on the same locations, in one run, with the file cache
// warm.
//
//   bench_category_sizes [FOLDER]   (default: a fresh folder under the temporary folder, removed afterwards;
//                                    a FOLDER that already holds the home is reused)
//
// A home with two Chrome profiles and a Firefox profile, a trash of 100,000 files in 1,000
// folders three levels deep and a temporary folder of 50,000 files.

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "cleaner/cleaner.h"
#include "support/bench_util.h"
#include "support/quiet_run.h"

namespace fs = std::filesystem;
using namespace velmora;

namespace {

void make_file(const fs::path& file, std::uintmax_t size) {
    fs::create_directories(file.parent_path());
    std::ofstream(file).close();
    fs::resize_file(file, size);  // sparse: the sizes are what is measured
}

void make_home(const fs::path& home, std::mt19937_64& random) {
    for (const char* profile : {"Default", "Profile 1"}) {
        for (const auto& name : Cleaner::CHROMIUM_HISTORY_FILES) {
            make_file(home / ".config" / "google-chrome" / profile / name, 1 + random() % (8 << 20));
        }
        make_file(home / ".config" / "google-chrome" / profile / "Cookies", 1 << 20);
    }
    make_file(home / ".mozilla" / "firefox" / "abc.default" / "places.sqlite", 20 << 20);
    make_file(home / ".local" / "share" / "recently-used.xbel", 40000);
    fs::path trash = home / ".local" / "share" / "Trash" / "files";
    for (int i = 0; i < 100000; ++i) {
        make_file(trash / ("a" + std::to_string(i / 10000)) / ("b" + std::to_string(i / 1000)) /
                      ("c" + std::to_string(i / 100)) / ("file" + std::to_string(i)),
                  1 + random() % 65536);
    }
    fs::path temp = home / ".cache" / "velmora-temp";
    for (int i = 0; i < 50000; ++i) {
        make_file(temp / ("t" + std::to_string(i / 500)) / ("tmp" + std::to_string(i)), 1 + random() % 4096);
    }
}

}  // namespace

int main(int argc, char** argv) {
    bool own_folder = argc < 2;
    fs::path root = own_folder
                        ? fs::temp_directory_path() / ("velmora-bench-inspect-" + std::to_string(::getpid()))
                        : fs::path(argv[1]);
    fs::path home = root / "home";
    std::mt19937_64 random(11);
    if (!fs::exists(home)) {
        std::printf("writing %s\n", home.c_str());
        make_home(home, random);
    }

    std::uint64_t total = 0;
    Cleaner cleaner([&](UiEvent e) {
        if (auto* found = std::get_if<FoundEvent>(&e)) {
            total += found->size;
        }
    });
    cleaner.home = [&] { return home; };
    cleaner.env = [](const std::string&) { return std::nullopt; };

    // The peer measures exactly the locations that exist.
    std::vector<std::string> du{"du", "-sb"};
    for (const auto& category : cleaner.locations()) {
        for (const auto& path : category.locations.value_or(std::vector<fs::path>{})) {
            if (fs::exists(path)) {
                du.push_back(path.string());
            }
        }
    }
    std::printf("%zu locations measured\n", du.size() - 2);

    cleaner.inspect();  // warms the file cache
    double ours = bench::best_seconds([&] {
        total = 0;
        cleaner.inspect();
    });
    double peer = bench::best_seconds([&] { bench::run_quiet(du); });
    bench::report("inspect, 150,000 files", ours, "du -sb", peer, "goal <= 1.20");
    std::printf("sizes found: %.1f MB\n", static_cast<double>(total) / 1e6);

    if (own_folder) {
        fs::remove_all(root);
    }
    return ours <= 1.2 * peer ? 0 : 1;
}
