#pragma once
// The program's own folder inside the system's temporary folder, for files that must not be seen
// by other users while a tool reads them.

#include <filesystem>
#include <string>
#include <string_view>

namespace velmora {

// "velmora-{uid}" in the temporary folder on Linux, mode 0700, created on first use; a folder of
// that name that is a link, belongs to another user or is open to others is refused (throws
// std::filesystem::filesystem_error). On Windows "velmora" in the user's own temporary folder.
std::filesystem::path private_temp_dir();

// Creates a new file with a unique name ending in `suffix` in private_temp_dir(), readable and
// writable by its owner only and never an existing file or link, holding `content`. Returns its
// path. Throws std::filesystem::filesystem_error.
std::filesystem::path create_private_temp_file(std::string_view suffix, std::string_view content);

// Removes a file when it goes out of scope, whatever happened meanwhile.
class RemoveOnExit {
  public:
    explicit RemoveOnExit(std::filesystem::path path) : path_(std::move(path)) {}
    ~RemoveOnExit() {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    RemoveOnExit(const RemoveOnExit&) = delete;
    RemoveOnExit& operator=(const RemoveOnExit&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace velmora
