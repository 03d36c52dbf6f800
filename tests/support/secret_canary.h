#pragma once
// A secret canary: a secret value unique to one test, and after the flow a hunt for it, as bytes,
// everywhere the program could have left it: the test's HOME and XDG folders, the private temporary
// folder, TMPDIR (a fresh folder of the canary's own), the activity log, and the command line and
// environment of every child the program started meanwhile (seen by polling /proc while the flow
// runs). The secret may be nowhere but in the keyring, whose files are encrypted.

#ifdef _WIN32
#error "Linux only: list a test that uses this under LINUX_SOURCES of velmora_add_test"
#endif

#include <sys/types.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/env_guard.h"
#include "support/temp_dir.h"

namespace velmora::test {

class SecretCanary {
  public:
    // Sets TMPDIR to a fresh folder and starts watching this process's children.
    SecretCanary();
    ~SecretCanary();
    SecretCanary(const SecretCanary&) = delete;
    SecretCanary& operator=(const SecretCanary&) = delete;

    // "canary-{test name}-{random}": printable, no blanks, fits every server's password rules.
    const std::string& value() const { return value_; }

    // Where the value was found ("{place}: {path}"), empty when nowhere. Stops the child watch.
    std::vector<std::string> sightings();
    // The same for another value of the flow (a second secret, a variant of the canary).
    std::vector<std::string> sightings_of(const std::string& secret);

    // The command lines of the children seen so far (arguments joined with blanks), to show that
    // the watch saw the flow at all.
    std::vector<std::string> children_seen();

  private:
    void watch();
    void stop_watching();

    std::string value_;
    TempDir tmp_;
    std::unique_ptr<ScopedEnv> tmp_env_;
    std::mutex mutex_;
    // pid -> (command line, environment) as first seen.
    std::map<pid_t, std::pair<std::string, std::string>> children_;
    std::atomic<bool> stop_{false};
    std::thread watcher_;
};

}  // namespace velmora::test
