#pragma once
// Runs a peer tool with its output thrown away, so that its time is its own work and not our
// reading of a pipe.

#include <string>
#include <vector>

namespace velmora::bench {

// Runs argv (looked up on the search path) with standard output and error on /dev/null and waits
// for it. Returns the wall time in seconds; throws when the tool cannot be started or fails.
double run_quiet(const std::vector<std::string>& argv);

// CPU seconds (user + system) used so far by this process, and by its waited-for children.
double own_cpu_seconds();
double children_cpu_seconds();

}  // namespace velmora::bench
