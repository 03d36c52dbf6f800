// The duplicate finder against jdupes, fdupes and rdfind on the same trees, in one run, with the
// file cache warm.
//
//   bench_duplicates [FOLDER [TREES]]   (default: a fresh folder under the temporary folder, removed
//                                        afterwards; a FOLDER that already holds the trees is reused;
//                                        TREES picks some of them, as in "ac")
//
// (a) 20,000 files in 2,000 groups of one size each, every file different (8-64 KiB);
// (b) 5,000 files: 100 sets of 2-4 identical files of 1-50 MiB, and 4,700 files of 1-64 KiB among
//     which 500 sets of 3 identical files;
// (c) 50,000 files, every one of its own size (nothing needs reading).
// The sets found must be those of `fdupes -r`. The tools take turns, each keeping its best time, and
// the processor time (user and system) of each is shown beside the wall time: on a machine whose
// cores are busy with other work, the second hashing thread gains little wall time.

#include <unistd.h>

#include <chrono>
#include <functional>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "cleaner/cleaner.h"
#include "cleaner/duplicates.h"
#include "platform/process.h"
#include "support/bench_util.h"
#include "support/quiet_run.h"

namespace fs = std::filesystem;
using namespace velmora;

namespace {

constexpr std::uint64_t KiB = 1024, MiB = 1024 * 1024;

void write_random(const fs::path& file, std::uint64_t size, std::mt19937_64& random) {
    fs::create_directories(file.parent_path());
    std::vector<std::uint64_t> words(1 << 17);
    std::ofstream out(file, std::ios::binary);
    for (std::uint64_t done = 0; done < size;) {
        for (auto& w : words) {
            w = random();
        }
        std::uint64_t n = std::min<std::uint64_t>(size - done, words.size() * 8);
        out.write(reinterpret_cast<const char*>(words.data()), static_cast<std::streamsize>(n));
        done += n;
    }
}

fs::path folder_for(const fs::path& tree, std::size_t i, std::size_t per_folder) {
    return tree / ("d" + std::to_string(i / per_folder / 10)) / ("e" + std::to_string(i / per_folder));
}

void make_same_size_tree(const fs::path& tree, std::mt19937_64& random) {
    std::size_t i = 0;
    for (int group = 0; group < 2000; ++group) {
        std::uint64_t size = 8 * KiB + random() % (56 * KiB);
        for (int member = 0; member < 10; ++member, ++i) {
            write_random(folder_for(tree, i, 100) / ("f" + std::to_string(i) + ".dat"), size, random);
        }
    }
}

void make_copies_tree(const fs::path& tree, std::mt19937_64& random) {
    std::size_t i = 0;
    auto next_name = [&](const char* ext) {
        std::size_t n = i++;
        return folder_for(tree, n, 50) / ("f" + std::to_string(n) + ext);
    };
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int set = 0; set < 100; ++set) {
        // 1 to 50 MiB, smaller sizes more often (log-uniform).
        auto size = static_cast<std::uint64_t>(MiB * std::pow(50.0, unit(random)));
        fs::path original = next_name(".bin");
        write_random(original, size, random);
        int copies = 1 + static_cast<int>(random() % 3);
        for (int c = 0; c < copies; ++c) {
            fs::path copy = next_name(".bin");
            fs::create_directories(copy.parent_path());
            fs::copy_file(original, copy);
        }
    }
    for (int set = 0; set < 500; ++set) {
        fs::path original = next_name(".doc");
        write_random(original, KiB + random() % (63 * KiB), random);
        for (int c = 0; c < 2; ++c) {
            fs::path copy = next_name(".doc");
            fs::create_directories(copy.parent_path());
            fs::copy_file(original, copy);
        }
    }
    while (i < 5000) {
        write_random(next_name(".txt"), KiB + random() % (63 * KiB), random);
    }
}

void make_unique_sizes_tree(const fs::path& tree) {
    // Sparse files: only their sizes matter, and nothing reads them.
    for (std::size_t i = 0; i < 50000; ++i) {
        fs::path file = folder_for(tree, i, 100) / ("f" + std::to_string(i));
        fs::create_directories(file.parent_path());
        std::ofstream(file).close();
        fs::resize_file(file, i + 1);
    }
}

using Sets = std::set<std::set<std::string>>;

Sets our_sets(const fs::path& tree) {
    Sets sets;
    for (const auto& group : duplicate_groups(tree)) {
        std::set<std::string> set;
        for (const auto& p : group) {
            set.insert(p.string());
        }
        sets.insert(set);
    }
    return sets;
}

// fdupes prints each set as its file names, one a line, and a blank line after each set.
Sets fdupes_sets(const std::string& output) {
    Sets sets;
    std::istringstream lines(output);
    std::set<std::string> set;
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) {
            if (!set.empty()) {
                sets.insert(set);
            }
            set.clear();
        } else {
            set.insert(line);
        }
    }
    if (!set.empty()) {
        sets.insert(set);
    }
    return sets;
}

// fdupes's list, for comparing the sets (outside the timed runs).
std::string fdupes_output(const fs::path& tree) {
    ProcessOptions options;
    options.argv = {"fdupes", "-r", tree.string()};
    options.text = false;
    ProcessResult r = run_process(options);
    if (!r.started || r.exit_code != 0) {
        std::fprintf(stderr, "fdupes failed (%d): %s %s\n", r.exit_code, r.error.c_str(), r.err.c_str());
        std::exit(2);
    }
    return r.out;
}

std::size_t find_with_cleaner(const fs::path& tree) {
    std::size_t found = 0;
    Cleaner cleaner([&](UiEvent e) {
        if (auto* done = std::get_if<DuplicatesDoneEvent>(&e)) {
            found = done->duplicates.size();
        }
    });
    cleaner.find_duplicates(tree);
    return found;
}

// Wall and processor seconds (user and system: all our threads, or the child) of the best run.
struct Timing {
    double wall = 1e300, cpu = 1e300;
};

void measure(Timing& best, const std::function<double()>& cpu_seconds, const std::function<void()>& body) {
    double cpu_before = cpu_seconds();
    auto start = std::chrono::steady_clock::now();
    body();
    best.wall =
        std::min(best.wall, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    best.cpu = std::min(best.cpu, cpu_seconds() - cpu_before);
}

bool compare_tree(const std::string& name, const fs::path& tree, int rounds) {
    std::printf("\n%s\n", name.c_str());
    std::fflush(stdout);
    std::size_t found = find_with_cleaner(tree);  // warms the file cache
    // The machine may be shared: the tools take turns, round after round, and each keeps its best.
    Timing ours, jdupes, fdupes, rdfind;
    for (int round = 0; round < rounds; ++round) {
        measure(ours, bench::own_cpu_seconds, [&] { find_with_cleaner(tree); });
        measure(jdupes, bench::children_cpu_seconds, [&] {
            bench::run_quiet({"jdupes", "-r", tree.string()});
        });
        measure(fdupes, bench::children_cpu_seconds, [&] {
            bench::run_quiet({"fdupes", "-r", tree.string()});
        });
        measure(rdfind, bench::children_cpu_seconds, [&] {
            bench::run_quiet({"rdfind", "-dryrun", "true", tree.string()});
        });
    }
    auto line = [&](const char* peer_name, const Timing& peer) {
        bench::report(std::string("  vs ") + peer_name, ours.wall, peer_name, peer.wall, "goal < 1.00");
        std::printf("  %-26s processor time: ours %.3f s, %s %.3f s, ratio %.2f\n", "", ours.cpu, peer_name,
                    peer.cpu, ours.cpu / peer.cpu);
    };
    line("jdupes -r", jdupes);
    line("fdupes -r", fdupes);
    line("rdfind -dryrun true", rdfind);
    Sets ours_sets = our_sets(tree);
    Sets peer_sets = fdupes_sets(fdupes_output(tree));
    bool same = ours_sets == peer_sets;
    std::printf("  %zu copies listed in %zu sets; fdupes -r: %zu sets; same sets: %s\n", found,
                ours_sets.size(), peer_sets.size(), same ? "yes" : "NO");
    return same && ours.wall < jdupes.wall && ours.wall < fdupes.wall && ours.wall < rdfind.wall;
}

}  // namespace

int main(int argc, char** argv) {
    bool own_folder = argc < 2;
    fs::path root =
        own_folder ? fs::temp_directory_path() / ("velmora-bench-duplicates-" + std::to_string(::getpid()))
                   : fs::path(argv[1]);
    fs::create_directories(root);
    root = fs::absolute(root);
    fs::path same_size = root / "same-size", copies = root / "copies", unique = root / "unique-sizes";
    std::mt19937_64 random(7);
    if (!fs::exists(same_size)) {
        std::printf("writing %s\n", same_size.c_str());
        make_same_size_tree(same_size, random);
    }
    if (!fs::exists(copies)) {
        std::printf("writing %s\n", copies.c_str());
        make_copies_tree(copies, random);
    }
    if (!fs::exists(unique)) {
        std::printf("writing %s\n", unique.c_str());
        make_unique_sizes_tree(unique);
    }

    // rdfind writes its results.txt into the working folder.
    fs::create_directories(root / "scratch");
    fs::current_path(root / "scratch");
    std::string trees = argc > 2 ? argv[2] : "abc";
    bool all = true;
    if (trees.find('a') != std::string::npos)
        all &= compare_tree("(a) 20,000 files in 2,000 same-size groups, all different", same_size, 5);
    if (trees.find('b') != std::string::npos)
        all &= compare_tree("(b) 5,000 files, 100 sets of 1-50 MiB copies and 500 sets of small copies",
                            copies, 3);
    if (trees.find('c') != std::string::npos)
        all &= compare_tree("(c) 50,000 files of unique sizes", unique, 5);
    std::printf("\n%s\n", all ? "faster than every peer on every tree, same sets as fdupes -r"
                              : "GOAL MISSED on at least one tree");

    if (own_folder) {
        fs::current_path(root.parent_path());
        fs::remove_all(root);
    }
    return all ? 0 : 1;
}
