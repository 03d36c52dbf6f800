#pragma once
// Laying a one-page overlay over page 1 of a document without touching what the page already
// shows: the page's own content streams stay as they are, wrapped between a saved and restored
// graphics state, and the overlay is drawn after them as a form XObject. Every other page, and
// every object the overlay does not concern, is written back as stored.

#include <filesystem>
#include <memory>

namespace velmora {

class LoadedPdf;

// A page's media box in PDF points.
struct PageBox {
    double left = 0;
    double bottom = 0;
    double right = 0;
    double top = 0;
    double width() const { return right - left; }
    double height() const { return top - bottom; }
};

class FirstPageOverlay {
  public:
    // Reads the whole source into memory, so the destination may be the source itself. Throws
    // std::exception for an unreadable, damaged or password-protected file, or one without pages.
    explicit FirstPageOverlay(const std::filesystem::path& source);
    ~FirstPageOverlay();
    FirstPageOverlay(const FirstPageOverlay&) = delete;
    FirstPageOverlay& operator=(const FirstPageOverlay&) = delete;

    // Page 1's media box, inherited from the page tree when the page has none of its own.
    PageBox first_page_box() const { return box_; }

    // Draws page 1 of `overlay` above page 1 with the two pages' top-left corners together, and
    // writes all pages to `destination` through a temporary file beside it, replacing it only once
    // the whole file is written. Call once. Throws std::exception.
    void write(const std::filesystem::path& overlay, const std::filesystem::path& destination);

  private:
    std::unique_ptr<LoadedPdf> source_;
    PageBox box_;
};

}  // namespace velmora
