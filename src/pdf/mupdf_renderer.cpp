// The MuPDF path: one context and one open document per renderer, for the life of the editor.
// fz_try is setjmp/longjmp: nothing with a destructor lives inside it and nothing returns from it.

extern "C" {
#include <mupdf/fitz.h>
}

#include <cstring>
#include <mutex>
#include <stdexcept>

#include "pdf/renderers.h"
#include "platform/process.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

// Installed as both the error and the warning callback, so MuPDF prints nothing.
void ignore_message(void*, const char*) {}

class MuPdfRenderer : public PageRenderer {
  public:
    explicit MuPdfRenderer(const fs::path& source) {
        context_ = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
        if (!context_) {
            throw std::runtime_error("MuPDF tidak dapat dimulai");
        }
        // Failures come back as our own texts; nothing goes to standard error.
        fz_set_error_callback(context_, ignore_message, nullptr);
        fz_set_warning_callback(context_, ignore_message, nullptr);
        std::string name = path_arg(source);
        const char* file = name.c_str();
        bool failed = false;
        bool locked = false;
        int pages = 0;
        fz_stream* stream = nullptr;
        // Variables changed inside fz_try and read after it are marked with fz_var, so the longjmp
        // of a failure does not leave them stale.
        fz_var(stream);
        fz_var(locked);
        fz_var(pages);
        fz_try(context_) {
            fz_register_document_handlers(context_);
            stream = fz_open_file(context_, file);
            document_ = fz_open_document_with_stream(context_, "application/pdf", stream);
            if (fz_needs_password(context_, document_)) {
                locked = true;
            } else {
                pages = fz_count_pages(context_, document_);
            }
        }
        fz_always(context_) {
            // fz_always runs whether or not opening failed, so the stream reference taken here is
            // released either way.
            fz_drop_stream(context_, stream);
        }
        fz_catch(context_) {
            failed = true;
        }
        if (failed || locked) {
            // The message is copied out before release drops the context that holds it.
            std::string error = locked ? PASSWORD_PROTECTED : fz_caught_message(context_);
            // A throwing constructor skips the destructor, so the context and any opened document
            // are dropped here.
            release();
            throw std::runtime_error(error);
        }
        page_count_ = pages;
    }

    ~MuPdfRenderer() override { release(); }

    RenderResult render(int index, double zoom) override {
        // One context must not be used by two threads at once, so every render holds the lock.
        std::lock_guard lock(mutex_);
        RenderResult result;
        // Pixels per point are MUPDF_SCALE times zoom: at zoom 2 a 600-point-wide page renders
        // 1500 pixels wide.
        fz_matrix scale =
            fz_scale(static_cast<float>(MUPDF_SCALE * zoom), static_cast<float>(MUPDF_SCALE * zoom));
        fz_pixmap* pixmap = nullptr;
        fz_var(pixmap);
        bool failed = false;
        fz_try(context_) {
            // No alpha channel, so each pixel is exactly three bytes, as PageImage expects.
            pixmap =
                fz_new_pixmap_from_page_number(context_, document_, index, scale, fz_device_rgb(context_), 0);
        }
        fz_catch(context_) {
            failed = true;
        }
        if (failed) {
            result.error = fz_caught_message(context_);
            return result;
        }
        int width = fz_pixmap_width(context_, pixmap);
        int height = fz_pixmap_height(context_, pixmap);
        int stride = static_cast<int>(fz_pixmap_stride(context_, pixmap));
        const unsigned char* samples = fz_pixmap_samples(context_, pixmap);
        // The pixmap's stride may exceed three bytes times the width, so rows are copied one by
        // one to drop any padding: width 100 gives 300-byte rows.
        std::size_t row = static_cast<std::size_t>(width) * 3;
        result.image.width = width;
        result.image.height = height;
        result.image.rgb.resize(row * static_cast<std::size_t>(height));
        for (int y = 0; y < height; ++y) {
            std::memcpy(result.image.rgb.data() + row * static_cast<std::size_t>(y),
                        samples + static_cast<std::ptrdiff_t>(stride) * y, row);
        }
        fz_drop_pixmap(context_, pixmap);
        result.ok = true;
        return result;
    }

  private:
    // Safe to call twice: the handles are cleared, and the document is dropped only while its
    // context still exists.
    void release() {
        if (context_) {
            fz_drop_document(context_, document_);
            fz_drop_context(context_);
        }
        document_ = nullptr;
        context_ = nullptr;
    }

    fz_context* context_ = nullptr;
    fz_document* document_ = nullptr;
    std::mutex mutex_;
};

}  // namespace

bool mupdf_available() {
    return true;
}

std::unique_ptr<PageRenderer> open_mupdf_renderer(const fs::path& source) {
    return std::make_unique<MuPdfRenderer>(source);
}

}  // namespace velmora
