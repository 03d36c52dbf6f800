#pragma once
// Helpers for benchmarks: best-of timing, peak memory, result lines.

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace velmora::bench {

// Seconds the body takes, best of `runs` (the file cache is warm after the first).
double best_seconds(const std::function<void()>& body, int runs = 3);

// Best seconds of two bodies run alternately, so a machine whose load drifts during the run weighs
// on both alike.
std::pair<double, double> best_seconds_alternating(const std::function<void()>& ours,
                                                   const std::function<void()>& peer, int runs = 5);

// The same for any number of bodies, taken in turn: the best seconds of each, in their order.
std::vector<double> best_seconds_in_turn(const std::vector<std::function<void()>>& bodies, int runs = 5);

// Peak resident memory of this process so far, in MiB.
double peak_rss_mib();

// Resident memory of this process now, in bytes, after the allocator has handed back to the
// system what is free (what a long-running program would reuse is not counted as held).
long long settled_rss_bytes();

// Prints one result line: "name: ours X s, peer Y s, ratio Z (goal ...)".
void report(const std::string& name, double ours, const std::string& peer_name, double peer,
            const std::string& goal);

}  // namespace velmora::bench
