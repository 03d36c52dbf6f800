#pragma once
// The two page renderers behind open_page_renderer.

#include <filesystem>
#include <memory>
#include <string>

#include "pdf/page_renderer.h"
#include "pdf/pdf_errors.h"

namespace velmora {

// Throws std::runtime_error with the failure text.
std::unique_ptr<PageRenderer> open_mupdf_renderer(const std::filesystem::path& source);
std::unique_ptr<PageRenderer> open_poppler_renderer(const std::filesystem::path& source,
                                                    const std::filesystem::path& pdftoppm);

}  // namespace velmora
