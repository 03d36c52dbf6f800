#pragma once
// A PDF file's bytes, read once and shared by every document parsed from them, so that what was read
// stays what is used whatever happens to the file afterwards.

#include <filesystem>
#include <memory>
#include <string>

namespace velmora {

using PdfBytes = std::shared_ptr<const std::string>;

// Reads the whole file. Throws std::filesystem::filesystem_error.
PdfBytes read_pdf_bytes(const std::filesystem::path& path);

// Reads the whole file and checks that the PDF library can parse it (so that it can be written
// again later). Throws std::exception for an unreadable, damaged or password-protected file.
PdfBytes read_readable_pdf(const std::filesystem::path& path);

}  // namespace velmora
