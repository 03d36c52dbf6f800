/*
 * Answers the path queries on Linux from the environment, the password database and /proc, falling
 * back instead of failing: home_dir to "/", executable_dir to the working folder, resource_dir to
 * the executable's folder.
 */
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/system_paths.h"

namespace velmora {

std::optional<std::string> env_value(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (!value) {
        return std::nullopt;
    }
    return std::string(value);
}

std::filesystem::path home_dir() {
    auto home = env_value("HOME");
    if (home && !home->empty()) {
        return *home;
    }
    // An empty $HOME counts as unset, so the password entry of the real user id is asked next.
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) {
        return pw->pw_dir;
    }
    return "/";
}

std::filesystem::path executable_path() {
    std::error_code ec;
    // On failure ec is set and an empty path comes back, which executable_dir checks for.
    return std::filesystem::read_symlink("/proc/self/exe", ec);
}

std::filesystem::path executable_dir() {
    std::filesystem::path exe = executable_path();
    if (exe.empty()) {
        std::error_code ec;
        return std::filesystem::current_path(ec);
    }
    return exe.parent_path();
}

std::filesystem::path resource_dir() {
    std::filesystem::path exe = executable_dir();
    std::error_code ec;
    if (std::filesystem::is_directory(exe / "assets", ec)) {
        return exe / "assets";
    }
    return exe;
}

void add_library_search_dir(const std::filesystem::path&) {}

}  // namespace velmora
