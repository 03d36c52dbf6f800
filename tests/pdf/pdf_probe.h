#pragma once
// What poppler's own tools read in a PDF: the page count and each page's text.

#include <filesystem>
#include <string>
#include <vector>

namespace velmora::test {

// pdfinfo's page count; -1 when pdfinfo cannot read the file.
int probe_page_count(const std::filesystem::path& pdf);
// pdftotext's text of every page, trimmed.
std::vector<std::string> probe_page_texts(const std::filesystem::path& pdf);
// The names in a folder, sorted.
std::vector<std::string> folder_names(const std::filesystem::path& folder);

}  // namespace velmora::test
