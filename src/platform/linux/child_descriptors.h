#pragma once
// What a child started by fork keeps of our descriptors: only those it is given on purpose. Our own
// code opens every descriptor close-on-exec, but a library may not.

#include <fcntl.h>
#include <unistd.h>

namespace velmora {

// The highest number a descriptor may have, plus one; asked before the fork (sysconf is not safe
// between fork and exec).
inline long descriptor_limit() {
    long limit = ::sysconf(_SC_OPEN_MAX);
    return limit > 0 ? limit : 1024;
}

// Between fork and exec: every descriptor from `first` up is closed when the program is started.
// Only marked, not closed, so a pipe that reports a failed exec stays open until the exec.
inline void close_on_exec_from(int first, long limit) {
    if (::close_range(static_cast<unsigned>(first), ~0U, CLOSE_RANGE_CLOEXEC) == 0) {
        return;
    }
    // Kernels before 5.11.
    for (long fd = first; fd < limit; ++fd) {
        ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
    }
}

}  // namespace velmora
