/*
 * Opens a renderer for the chosen backend and proves it works by rendering page 1 at zoom 1; the
 * status stays failed unless that render succeeds.
 */
#include "pdf/page_renderer.h"

#include <stdexcept>

#include "pdf/renderers.h"
#include "platform/find_executable.h"
#include "storage/json_file.h"

namespace velmora {

OpenResult open_page_renderer(const std::filesystem::path& source, RendererChoice choice) {
    OpenResult result;
    bool use_mupdf =
        choice == RendererChoice::mupdf || (choice == RendererChoice::automatic && mupdf_available());
    std::optional<std::filesystem::path> pdftoppm;
    if (!use_mupdf && choice != RendererChoice::mupdf) {
        pdftoppm = find_executable("pdftoppm");
    }
    // Automatic in a build without MuPDF and with no pdftoppm on the path ends here as
    // no_renderer.
    if (!use_mupdf && !pdftoppm) {
        result.status = OpenResult::Status::no_renderer;
        return result;
    }
    try {
        result.renderer = use_mupdf ? open_mupdf_renderer(source) : open_poppler_renderer(source, *pdftoppm);
    } catch (const std::exception& e) {
        result.error = error_text(e);
        return result;
    }
    RenderResult first = result.renderer->render(0, 1.0);
    if (!first.ok) {
        result.renderer.reset();
        result.error = first.error;
        return result;
    }
    result.first_page = std::move(first.image);
    result.status = OpenResult::Status::opened;
    return result;
}

}  // namespace velmora
