#pragma once
// A program that keeps running beside ours and belongs to it (the ClamAV daemon): it is started
// without waiting for it, ended by its process id, and never outlives the program, even when the
// program is killed.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace velmora {

struct OwnedProcess {
    long pid = -1;      // -1 when it could not be started
    std::string error;  // why it could not be started
};

// Starts argv[0] (an absolute path) with its standard input reading nothing and its output
// appended to `output`. On Linux the child receives SIGTERM when the thread that started it ends,
// so call this from a thread that lives as long as the program. Not available on Windows.
OwnedProcess start_owned_process(const std::vector<std::string>& argv, const std::filesystem::path& output);

// True while the process runs; an ended one is reaped.
bool owned_process_running(long pid);

// Asks the process to end, kills it after `grace`, and reaps it.
void end_owned_process(long pid, std::chrono::milliseconds grace);

}  // namespace velmora
