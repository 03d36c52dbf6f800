#pragma once
// A server for a test (a bus, a keyring daemon): started with an argument vector, its output in a
// file, stopped by its PID together with every process it started (TERM, a wait, then KILL).

#ifdef _WIN32
#error "Linux only: list a test that uses this under LINUX_SOURCES of velmora_add_test"
#endif

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velmora::test {

class BackgroundProcess {
  public:
    // Starts argv[0] (looked up on PATH) with the test's environment; `input` is written to its
    // standard input, which is then closed (without it the standard input is /dev/null); stdout
    // and stderr go to `output`. It ends with the test process, also when that is killed.
    BackgroundProcess(const std::vector<std::string>& argv, const std::filesystem::path& output,
                      const std::optional<std::string>& input = std::nullopt);
    ~BackgroundProcess();
    BackgroundProcess(const BackgroundProcess&) = delete;
    BackgroundProcess& operator=(const BackgroundProcess&) = delete;

    pid_t pid() const { return pid_; }
    bool running();
    void stop();

  private:
    // Also the ID of the process group it leads, with every process it started.
    pid_t pid_ = -1;
};

}  // namespace velmora::test
