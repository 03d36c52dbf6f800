// Builds without MuPDF: the editor previews with the poppler tools.

#include <stdexcept>

#include "pdf/library_checks.h"
#include "pdf/renderers.h"

namespace velmora {

bool mupdf_available() {
    return false;
}

std::unique_ptr<PageRenderer> open_mupdf_renderer(const std::filesystem::path&) {
    throw std::runtime_error("MuPDF tidak terpasang");
}

}  // namespace velmora

namespace velmora {

bool mupdf_loads() {
    throw std::runtime_error("this build has no MuPDF");
}

}  // namespace velmora
