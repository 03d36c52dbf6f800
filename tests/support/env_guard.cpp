#include "support/env_guard.h"

#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#endif

#include "common/path_text.h"
#include "platform/system_paths.h"

namespace velmora::test {

void set_env(const std::string& name, const std::optional<std::string>& value) {
#ifdef _WIN32
    // The C runtime's copy first (wide, so non-ASCII text survives), then the system's own, which
    // alone can hold an empty value.
    std::wstring wide_name = utf8_to_wide(name);
    std::wstring wide_value = value ? utf8_to_wide(*value) : std::wstring();
    _wputenv_s(wide_name.c_str(), wide_value.c_str());
    SetEnvironmentVariableW(wide_name.c_str(), value ? wide_value.c_str() : nullptr);
#else
    if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
    } else {
        ::unsetenv(name.c_str());
    }
#endif
}

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value)
    : name_(std::move(name)), previous_(env_value(name_)) {
    set_env(name_, value);
}

ScopedEnv::~ScopedEnv() {
    set_env(name_, previous_);
}

}  // namespace velmora::test
