#pragma once
// Which files this process holds open, as /proc shows them (Linux).

#ifdef _WIN32
#error "Linux only: list a test that uses this under LINUX_SOURCES of velmora_add_test"
#endif

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace velmora::test {

// How far this process has read into `file`, when it holds it open.
inline std::optional<std::uint64_t> read_position(const std::filesystem::path& file) {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const auto& fd : fs::directory_iterator("/proc/self/fd", ec)) {
        std::error_code link_ec;
        if (fs::read_symlink(fd.path(), link_ec) == file) {
            std::ifstream info("/proc/self/fdinfo/" + fd.path().filename().string());
            std::string key;
            std::uint64_t position = 0;
            info >> key >> position;  // "pos:" comes first
            return position;
        }
    }
    return std::nullopt;
}

inline bool file_is_open_here(const std::filesystem::path& file) {
    return read_position(file).has_value();
}

}  // namespace velmora::test
