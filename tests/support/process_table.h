#pragma once
// What /proc says of other processes (Linux), read so that a process ending mid-read is no error.

#ifdef _WIN32
#error "Linux only: list a test that uses this under LINUX_SOURCES of velmora_add_test"
#endif

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace velmora::test {

// The text of /proc/PID/NAME, or "" once the process is gone (the stream buffer throws when the
// read fails with "No such process").
std::string proc_text(pid_t pid, const char* name);

// What /proc/PID/stat says of a process, while it exists.
struct ProcessStat {
    char state = 0;  // 'R', 'S', ... 'Z' for a process that has ended and not been reaped
    pid_t parent = 0;
    pid_t group = 0;
};
std::optional<ProcessStat> process_stat(pid_t pid);

// The processes of the process group `group` that have not ended. A zombie has ended: one that
// the system's first process does not reap would otherwise count for ever.
std::vector<pid_t> live_group_members(pid_t group);

}  // namespace velmora::test
