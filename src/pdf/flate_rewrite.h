#pragma once

#include <filesystem>

namespace velmora {

// The compress fallback without Ghostscript: a new document receives a copy of every page of
// `source`, in order (only the pages), and each page's content streams are Flate-compressed; a page
// whose streams cannot be decoded is left as it is. The result replaces `destination` only once it
// is completely written. Throws std::exception.
void rewrite_with_flate(const std::filesystem::path& source, const std::filesystem::path& destination);

}  // namespace velmora
