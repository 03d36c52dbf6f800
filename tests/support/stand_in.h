#pragma once
// Stand-in programs for tests: small shell scripts put first on the search path (Linux).

#ifdef _WIN32
#error "Linux only: list a test that uses this under LINUX_SOURCES of velmora_add_test"
#endif

#include <filesystem>
#include <memory>
#include <string>

#include "support/env_guard.h"

namespace velmora::test {

class StandInPath {
  public:
    // `folder` becomes the first entry of PATH for the life of this object.
    explicit StandInPath(const std::filesystem::path& folder);
    // Writes an executable script named `name` with the given body (after "#!/bin/sh").
    std::filesystem::path add(const std::string& name, const std::string& body) const;

  private:
    std::filesystem::path folder_;
    std::unique_ptr<ScopedEnv> path_env_;
};

}  // namespace velmora::test
