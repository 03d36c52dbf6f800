/*
 * Timing and memory helpers for benchmarks. best_seconds keeps the shortest steady-clock time over
 * several runs of one body; the in-turn and alternating variants time each body once per round, in
 * order, so every round visits all bodies before the next. Memory is read as the peak from
 * getrusage or as current resident pages after malloc_trim.
 */
#include "support/bench_util.h"

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace velmora::bench {

double best_seconds(const std::function<void()>& body, int runs) {
    // Any first run replaces 1e300; with runs at 0 or below, 1e300 itself is returned.
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        body();
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = std::min(best, s);
    }
    return best;
}

std::vector<double> best_seconds_in_turn(const std::vector<std::function<void()>>& bodies, int runs) {
    std::vector<double> best(bodies.size(), 1e300);
    for (int i = 0; i < runs; ++i) {
        for (std::size_t b = 0; b < bodies.size(); ++b) {
            // One timed run of this body within the current round.
            best[b] = std::min(best[b], best_seconds(bodies[b], 1));
        }
    }
    return best;
}

std::pair<double, double> best_seconds_alternating(const std::function<void()>& ours,
                                                   const std::function<void()>& peer, int runs) {
    auto best = best_seconds_in_turn({ours, peer}, runs);
    return {best[0], best[1]};
}

double peak_rss_mib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // On Linux ru_maxrss is in kilobytes, so dividing by 1024 gives MiB.
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

long long settled_rss_bytes() {
    // Hands free heap back to the system first. The second field of statm is resident pages: 2500
    // pages of 4096 bytes gives 10240000 bytes.
    malloc_trim(0);
    std::ifstream statm("/proc/self/statm");
    long long pages = 0;
    long long resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

void report(const std::string& name, double ours, const std::string& peer_name, double peer,
            const std::string& goal) {
    std::printf("%-28s ours %7.3f s   %-34s %7.3f s   ratio %.2f   (%s)\n", name.c_str(), ours,
                peer_name.c_str(), peer, ours / peer, goal.c_str());
    // Flushes so each line shows at once even when stdout is a pipe.
    std::fflush(stdout);
}

}  // namespace velmora::bench
