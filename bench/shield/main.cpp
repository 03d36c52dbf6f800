// One shield snapshot of a tree of 100,000 files against
// find DIR -type f -printf '%s %T@\n' on the same tree, and the memory that two snapshots take.
// Goal: no slower than 1.2x find; two snapshots under 40 MB.
//
// Usage: bench_shield [files=100000] [runs=7]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "common/ui_event.h"
#include "monitors/ransomware_monitor.h"
#include "support/file_tree.h"
#include "support/quiet_run.h"

namespace fs = std::filesystem;
using namespace velmora;

namespace {

// Sorts a copy and takes the element at index size/2: with 7 runs that is index 3, the true
// middle, and with an even count such as 4 it is index 2, the upper of the two middle values.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Resident memory of this process in bytes (VmRSS).
long resident_bytes() {
    // Reads the file word by word and only looks at the first word of each line; VmRSS is given in
    // kB, so 120000 kB becomes 122880000 bytes, and 0 comes back when the file or the key is
    // missing.
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kb = 0;
            status >> kb;
            return kb * 1024;
        }
        // Skips the rest of a line whose first word did not match, so the next read starts on the
        // following key.
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Both arguments are optional and positional: the file count is read in base 10, and the run
    // count defaults to 7.
    std::size_t files = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
    int runs = argc > 2 ? std::atoi(argv[2]) : 7;
    fs::path home = bench::make_scratch_folder("velmora-bench-shield");
    std::printf("building %zu files below %s ...\n", files, home.c_str());
    auto roots = bench::make_home_tree(home, files);

    RansomwareMonitorOptions options;
    options.folders = roots;
    // The shield is given exactly the three roots that were built, so it and find walk the same
    // files.
    auto shield = RansomwareMonitor::create(discard_events(), options);
    // find gets the same three folders and nothing else.
    std::vector<std::string> find = bench::find_states_command(roots);

    // Warm the caches for both.
    bench::run_quiet(find);
    // This first snapshot warms the caches and checks the count; if it holds more or fewer files
    // than were written, the timings would not compare like with like, so the run ends with exit
    // code 1.
    std::size_t seen = shield->snapshot().size();
    if (seen != files) {
        std::printf("snapshot holds %zu files, expected %zu\n", seen, files);
        return 1;
    }

    std::vector<double> ours;
    std::vector<double> peer;
    double ours_cpu = 0;
    double peer_cpu = 0;
    // Each run times find first and then the snapshot. find's CPU is the growth in children's CPU,
    // which counts it once run_quiet has waited for it, and ours is the growth in this process's
    // CPU. Both readings are taken before the snapshot goes out of scope, so freeing it is not
    // timed.
    for (int run = 0; run < runs; ++run) {
        double children_before = bench::children_cpu_seconds();
        peer.push_back(bench::run_quiet(find));
        peer_cpu += bench::children_cpu_seconds() - children_before;
        double own_before = bench::own_cpu_seconds();
        auto begin = std::chrono::steady_clock::now();
        Snapshot snapshot = shield->snapshot();
        ours.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
        ours_cpu += bench::own_cpu_seconds() - own_before;
    }
    double ours_s = median(ours);
    double peer_s = median(peer);
    std::printf("shield snapshot: %.1f ms (median of %d)\n", ours_s * 1000, runs);
    std::printf("find -printf:    %.1f ms (median of %d)\n", peer_s * 1000, runs);
    // For example, 120 ms against 100 ms gives 1.20, exactly the goal; the CPU totals are divided
    // by runs to give a per-run figure.
    std::printf("ratio shield/find: %.2f wall (goal <= 1.20), %.2f CPU (%.1f ms against %.1f ms a run)\n",
                ours_s / peer_s, ours_cpu / peer_cpu, ours_cpu * 1000 / runs, peer_cpu * 1000 / runs);

    // Two snapshots are kept alive at once between the two readings, so the growth in resident
    // memory approximates what holding both costs, next to the sum they report through
    // memory_bytes.
    long rss_before = resident_bytes();
    Snapshot before = shield->snapshot();
    Snapshot after = shield->snapshot();
    long rss_after = resident_bytes();
    auto begin = std::chrono::steady_clock::now();
    // Compares two snapshots taken back to back of the same tree; only this call is timed.
    SnapshotChanges changes = RansomwareMonitor::compare(before, after);
    double compare_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    double held_mb = (before.memory_bytes() + after.memory_bytes()) / 1048576.0;
    std::printf("two snapshots: %.1f MB held, resident memory grew %.1f MB (goal < 40 MB)\n", held_mb,
                (rss_after - rss_before) / 1048576.0);
    std::printf("comparing them: %.1f ms, %lld changed\n", compare_ms,
                static_cast<long long>(changes.changed));

    // Removes the whole scratch tree, including the three roots.
    fs::remove_all(home);
    return 0;
}
