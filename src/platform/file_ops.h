#pragma once
// File operations whose safety depends on the operating system.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace velmora {

// Writes `content` to a temporary file in the folder of `path` and renames it over `path`, so that
// a reader sees the old file or the new one, never a part. The file replaced is the one
// file_to_replace names (a link is followed, a read-only file refused). On Linux `mode` is the new
// file's permission bits, set before the content is written; without it an existing file keeps its
// mode. Throws std::filesystem::filesystem_error.
void write_file_atomic(const std::filesystem::path& path, std::string_view content,
                       std::optional<unsigned> mode = std::nullopt);

// Creates a new, empty file beside `path` under a unique name that holds only letters, digits, dots
// and hyphens (no name of `path` in it), for a writer whose result is then renamed over `path` with
// replace_file. Throws std::filesystem::filesystem_error.
std::filesystem::path create_temporary_sibling(const std::filesystem::path& path);

// Renames `from` over `to` (replacing a file there) and makes the change durable.
// Throws std::filesystem::filesystem_error.
void replace_file(const std::filesystem::path& from, const std::filesystem::path& to);

// Moves a file or folder; across volumes it copies and then deletes the source. A file is first
// copied under a temporary name in the target folder, so a failed copy leaves no partial target
// and the source is removed only after the copy is complete. With `replace` an existing target
// file is replaced; without it an existing target fails the move. Throws filesystem_error.
void move_path(const std::filesystem::path& from, const std::filesystem::path& to, bool replace);

// True for a symbolic link, and on Windows for a junction or another link-like reparse point: a walk
// must not descend through it.
bool is_link_or_junction(const std::filesystem::path& path);

#ifdef _WIN32
// True for the reparse tags of links (symbolic links, junctions); false for reparse points that
// hold their own content, such as OneDrive's cloud files and folders.
bool is_link_reparse_tag(unsigned long tag);
#endif

// What tells one file from another whatever path reaches it (a hard link, a bind mount): the
// device and inode on Linux, the volume serial number and file ID on Windows.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t file_high = 0;
    std::uint64_t file_low = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file `path` names (following links), or nothing when it cannot be read.
std::optional<FileIdentity> file_identity(const std::filesystem::path& path);

// True when the error means the system refused access (permissions, or on Windows a file that
// another process holds locked).
bool is_access_denied(const std::error_code& ec);

}  // namespace velmora
