#pragma once
// Where a file that is replaced through a temporary file and a rename really lives, and what it
// must keep: a symbolic link is followed to the file it names, so the link stays a link and the
// file it points to gets the new content in its own folder; the new file keeps the old one's mode.

#include <filesystem>
#include <optional>

namespace velmora {

struct ReplacedFile {
    std::filesystem::path path;    // the file to replace: `path` itself, or the end of its links
    std::optional<unsigned> mode;  // the existing file's permission bits; nothing for a new file
};

// Follows `path`'s symbolic links (a dangling one to the file it would create). Throws
// std::filesystem::filesystem_error (permission denied) for an existing file that is read-only, so
// that a file the user protected is never replaced behind its back, and for a loop of links.
ReplacedFile file_to_replace(const std::filesystem::path& path);

}  // namespace velmora
