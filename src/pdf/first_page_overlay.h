#pragma once
// Laying a one-page overlay over page 1 of a document without touching what the page already
// shows: the page's own content streams stay as they are, wrapped between a saved and restored
// graphics state, and the overlay is drawn after them as a form XObject. Every other page, and
// every object the overlay does not concern, is written back as stored.

#include <filesystem>
#include <memory>
#include <string>

#include "pdf/pdf_bytes.h"

namespace velmora {

class LoadedPdf;

// A rectangle of a page in PDF points.
struct PageBox {
    double left = 0;
    double bottom = 0;
    double right = 0;
    double top = 0;
    double width() const { return right - left; }
    double height() const { return top - bottom; }
};

// A page's size as viewers show it (and as it is rendered for the editor): its crop box (the media
// box when it has none), turned by its /Rotate.
struct ShownPageSize {
    double width = 0;
    double height = 0;
};

class FirstPageOverlay {
  public:
    // Reads the whole source into memory, so the destination may be the source itself. Throws
    // std::exception for an unreadable, damaged or password-protected file, or one without pages.
    explicit FirstPageOverlay(const std::filesystem::path& source);
    // The source as read earlier (the editor keeps the file as it was opened, so that saving onto
    // it again does not lay the overlay over one saved before). `name` names it in failure texts.
    FirstPageOverlay(PdfBytes source, const std::string& name);
    ~FirstPageOverlay();
    FirstPageOverlay(const FirstPageOverlay&) = delete;
    FirstPageOverlay& operator=(const FirstPageOverlay&) = delete;

    // Page 1 as it is shown, its boxes and rotation inherited from the page tree where the page has
    // none of its own. The overlay is drawn at this size.
    ShownPageSize first_page_size() const;

    // Draws page 1 of `overlay` above page 1 as it is shown, the overlay's top-left corner on the
    // shown page's top-left corner and upright however the page is rotated, and writes all pages to
    // `destination` through a temporary file beside it, replacing it only once the whole file is written.
    // Call once. Throws std::exception.
    void write(const std::filesystem::path& overlay, const std::filesystem::path& destination);

  private:
    // The content-stream matrix that puts an overlay page with this media box in place.
    std::string placement(const PageBox& overlay) const;

    std::unique_ptr<LoadedPdf> source_;
    PageBox box_;       // the crop box
    int rotation_ = 0;  // 0, 90, 180 or 270 degrees clockwise
};

}  // namespace velmora
