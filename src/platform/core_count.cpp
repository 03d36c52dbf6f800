#include "platform/core_count.h"

#include <algorithm>
#include <thread>

#ifndef _WIN32
#include <sched.h>
#endif

namespace velmora {

std::size_t usable_cores() {
#ifndef _WIN32
    // The machine's count would oversubscribe a process pinned to a few cores.
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (::sched_getaffinity(0, sizeof cores, &cores) == 0) {
        return static_cast<std::size_t>(std::max(1, CPU_COUNT(&cores)));
    }
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace velmora
