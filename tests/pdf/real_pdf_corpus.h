#pragma once
// Real-world PDFs that nobody here wrote (manuals from the asymptote-doc package, made by pdfTeX
// and by an old Ghostscript) and variants of them made with qpdf: encrypted, linearized, PDF 2.0,
// a turned first page, boxes inherited from the page tree, a crop box unlike the media box, object
// streams, and damaged copies.

#include <filesystem>
#include <string>
#include <vector>

namespace velmora::test {

struct RealPdf {
    enum class Kind {
        intact,          // every tool must read it
        needs_password,  // a user password: it must be refused with a text that says so
        damaged,         // a tool may read it whole or refuse it, never make something else of it
    };
    std::string name;
    std::filesystem::path path;
    Kind kind = Kind::intact;
    // The intact file it was made from, whose pages and text a result must keep.
    std::filesystem::path original;
};

// The corpus written into `folder` (the variants; the originals stay where the package put them).
// Throws std::runtime_error when the package or qpdf is missing.
std::vector<RealPdf> real_pdf_corpus(const std::filesystem::path& folder);

}  // namespace velmora::test
