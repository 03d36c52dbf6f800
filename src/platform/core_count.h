#pragma once
// How many processors this process may run on.

#include <cstddef>

namespace velmora {

// The processors of this process's affinity (taskset, cgroup cpusets) on Linux, the logical
// processors on Windows; at least 1.
std::size_t usable_cores();

}  // namespace velmora
