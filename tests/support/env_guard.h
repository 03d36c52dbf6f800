#pragma once

#include <optional>
#include <string>

namespace velmora::test {

// Sets (or with nullopt removes) an environment variable for the life of the guard.
class ScopedEnv {
  public:
    ScopedEnv(std::string name, std::optional<std::string> value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    std::string name_;
    std::optional<std::string> previous_;
};

void set_env(const std::string& name, const std::optional<std::string>& value);

}  // namespace velmora::test
