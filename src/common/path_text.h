#pragma once
// Paths as UTF-8 text for JSON, logs and the window, and back.
//
// On Linux a file name is a sequence of bytes and need not be valid UTF-8. Such bytes are carried
// as characters of the private-use range U+EF80..U+EFFF (byte b becomes U+EF00 + b), and valid
// UTF-8 that happens to encode a character of that range has its bytes carried the same way, so
// path_from_text(path_to_text(p)) == p for every path. On Windows paths are UTF-16 and the text is
// their UTF-8 form.

#include <filesystem>
#include <string>
#include <string_view>

namespace velmora {

std::string path_to_text(const std::filesystem::path& path);
std::filesystem::path path_from_text(std::string_view text);

// The last component of a path, as text.
std::string file_name_text(const std::filesystem::path& path);

// Conversions between UTF-8 and the native wide form (Windows only).
#ifdef _WIN32
std::wstring utf8_to_wide(std::string_view text);
std::string wide_to_utf8(std::wstring_view text);
#endif

}  // namespace velmora
