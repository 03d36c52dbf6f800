#pragma once
// A private folder for one test, removed with everything in it when the test ends.

#include <filesystem>
#include <string>
#include <string_view>

namespace velmora::test {

class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& relative) const { return path_ / relative; }

    // Creates the file (and its folders) with the given bytes and returns its path.
    std::filesystem::path write(const std::filesystem::path& relative, std::string_view content) const;

  private:
    std::filesystem::path path_;
};

// Removes a folder and everything in it, also what a test made unreadable; errors are ignored.
void remove_tree(const std::filesystem::path& root);

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view content);

// Sets a file's modification time to `seconds` after the epoch.
void set_mtime(const std::filesystem::path& path, long long seconds);

}  // namespace velmora::test
