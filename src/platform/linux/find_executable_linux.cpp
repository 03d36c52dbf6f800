/*
 * Finds a program the way a shell does: a name with a slash is checked as given, and any other
 * name is tried in each PATH folder in order.
 */
#include <sys/stat.h>
#include <unistd.h>

#include "platform/find_executable.h"
#include "platform/system_paths.h"

namespace velmora {
namespace {

// Only a regular file this process may execute counts; a folder with the x bit does not.
bool is_executable_file(const std::filesystem::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::optional<std::filesystem::path> find_executable(const std::string& name) {
    if (name.empty()) {
        return std::nullopt;
    }
    if (name.find('/') != std::string::npos) {
        return is_executable_file(name) ? std::optional<std::filesystem::path>(name) : std::nullopt;
    }
    std::string search = env_value("PATH").value_or("/usr/local/bin:/usr/bin:/bin");
    std::size_t begin = 0;
    // The `<=` lets the last entry be read. For /a::/b the entries are /a, an empty one that is
    // skipped, and /b.
    while (begin <= search.size()) {
        std::size_t end = search.find(':', begin);
        if (end == std::string::npos) {
            end = search.size();
        }
        std::string folder = search.substr(begin, end - begin);
        if (!folder.empty()) {
            std::filesystem::path candidate = std::filesystem::path(folder) / name;
            if (is_executable_file(candidate)) {
                // Absolute, so it still names the program when a child starts in another folder.
                return std::filesystem::absolute(candidate);
            }
        }
        begin = end + 1;
    }
    return std::nullopt;
}

}  // namespace velmora
