#pragma once
// Page images for the PDF editor: MuPDF when this build has it (the document is opened once and kept
// open), else poppler's pdftoppm with pdfinfo for the page count.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace velmora {

inline constexpr double ZOOM_STEPS[] = {0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 2.5, 3.0};
// Pixels per PDF point at zoom 1: MuPDF renders at 1.25 x zoom, pdftoppm at 120 x zoom dots per inch.
inline constexpr double MUPDF_SCALE = 1.25;
inline constexpr double POPPLER_DPI = 120.0;
// The name of the MuPDF binding, for the message that no renderer is installed.
inline constexpr const char* MUPDF_NAME = "MuPDF";

// One rendered page, opaque: either RGB pixels (MuPDF) or the PNG file's bytes (pdftoppm).
struct PageImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // width x height x 3 bytes, rows top to bottom, no padding
    std::string png;                // the whole PNG file, when rendered by pdftoppm
};

struct RenderResult {
    bool ok = false;
    std::string error;  // the failure text
    PageImage image;
};

class PageRenderer {
  public:
    virtual ~PageRenderer() = default;
    int page_count() const { return page_count_; }
    // Page `index` (from 0) at `zoom`. Calls are serialised, so a renderer may be used from any
    // thread, one call at a time or several.
    virtual RenderResult render(int index, double zoom) = 0;

  protected:
    int page_count_ = 0;
};

struct OpenResult {
    enum class Status {
        opened,
        no_renderer,  // neither MuPDF nor pdftoppm
        failed,
    };
    Status status = Status::failed;
    std::string error;  // failed: the failure text
    std::unique_ptr<PageRenderer> renderer;
    PageImage first_page;  // page 1 at zoom 1
};

enum class RendererChoice { automatic, mupdf, poppler };

// True when this build has MuPDF.
bool mupdf_available();

// Opens `source` and renders its first page at zoom 1. A password-protected PDF fails with a text
// that says so. Safe to call from any thread.
OpenResult open_page_renderer(const std::filesystem::path& source,
                              RendererChoice choice = RendererChoice::automatic);

// The pdftoppm resolution for a zoom: 120 x zoom dots per inch, rounded to a whole number.
int poppler_resolution(double zoom);

// pdftoppm's command line for page `index` at `zoom`, written to `prefix` + ".png"; it renders the
// crop box, as MuPDF does.
std::vector<std::string> pdftoppm_command(const std::filesystem::path& pdftoppm,
                                          const std::filesystem::path& source, int index, double zoom,
                                          const std::filesystem::path& prefix);

// The page count in pdfinfo's output: the text after the first "Pages:" up to the end of that line,
// trimmed, as a whole number. Throws std::runtime_error when there is none.
int pdfinfo_page_count(const std::string& output);

}  // namespace velmora
