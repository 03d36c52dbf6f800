#pragma once
// The system half of folder_walk.h: opening a folder and listing it once. Used by folder_walk.cpp
// only.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/folder_walk.h"

namespace velmora::folder_listing {

// One listing: the files with their states and the sub-folders to enter, their names kept back to
// back (each followed by a null character, so a name can be handed to the system as it is).
class Listing {
  public:
    struct File {
        std::size_t name_begin;
        std::size_t name_size;
        std::uintmax_t size;
        std::int64_t mtime_ns;
    };
    struct Folder {
        std::size_t name_begin;
        std::size_t name_size;
    };

    void clear() {
        names_.clear();
        files_.clear();
        folders_.clear();
    }
    void add_file(NativeName name, std::uintmax_t size, std::int64_t mtime_ns) {
        files_.push_back({add_name(name), name.size(), size, mtime_ns});
    }
    void add_folder(NativeName name) { folders_.push_back({add_name(name), name.size()}); }

    const std::vector<File>& files() const { return files_; }
    const std::vector<Folder>& folders() const { return folders_; }
    NativeName name(const File& file) const { return {names_.data() + file.name_begin, file.name_size}; }
    NativeName name(const Folder& folder) const {
        return {names_.data() + folder.name_begin, folder.name_size};
    }

  private:
    std::size_t add_name(NativeName name) {
        std::size_t begin = names_.size();
        names_.append(name);
        names_.push_back(0);
        return begin;
    }

    std::filesystem::path::string_type names_;
    std::vector<File> files_;
    std::vector<Folder> folders_;
};

// A folder the walk has reached. On Linux it holds the folder open, and sub-folders are opened
// relative to it; on Windows folders are listed by their path.
class OpenFolder {
  public:
    // The root is opened whatever it is reached through, links included.
    static OpenFolder open_root(const std::filesystem::path& root);
    // `name` as listed in this folder, `path` the sub-folder's full path; never through a link.
    OpenFolder open_sub(NativeName name, const std::filesystem::path& path) const;

    OpenFolder(OpenFolder&& other) noexcept : handle_(other.handle_) { other.handle_ = -1; }
    OpenFolder& operator=(OpenFolder&& other) noexcept;
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;
    ~OpenFolder();

    bool is_open() const { return handle_ >= 0; }
    // Lists the files of this folder (`path`) and, for a whole-tree walk, the sub-folders to enter.
    void list(const std::filesystem::path& path, const FolderWalkOptions& options, Listing& out) const;

  private:
    explicit OpenFolder(int handle) : handle_(handle) {}
    // Linux: the folder's descriptor; Windows: 0 for a folder that is listed by path; -1: none.
    int handle_ = -1;
};

}  // namespace velmora::folder_listing
