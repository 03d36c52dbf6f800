#pragma once
// A real process under a browser's process name (a copy of sleep), so that the system's own
// process list answers the cleaner's running check.

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace velmora::test {

class BrowserProcess {
  public:
    // Starts the process and waits until pgrep sees it.
    BrowserProcess(const std::filesystem::path& folder, const std::string& name);
    // Ends it by its id.
    ~BrowserProcess();
    BrowserProcess(const BrowserProcess&) = delete;
    BrowserProcess& operator=(const BrowserProcess&) = delete;

  private:
    pid_t pid_ = -1;
};

}  // namespace velmora::test
