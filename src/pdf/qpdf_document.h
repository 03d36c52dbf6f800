#pragma once
// PDFs held by qpdf. A document is read into memory in full when it is opened, so the file it came
// from may be replaced (a merge whose destination is one of its inputs) while it is in use.

#include <qpdf/QPDF.hh>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pdf/pdf_bytes.h"

namespace velmora {

class LoadedPdf {
  public:
    // Reads and parses the whole file. Throws (std::exception) for an unreadable, damaged or
    // password-protected file, with a text that names the file.
    explicit LoadedPdf(const std::filesystem::path& path);
    // Parses bytes read earlier; `name` names them in failure texts.
    LoadedPdf(PdfBytes bytes, const std::string& name);
    LoadedPdf(const LoadedPdf&) = delete;
    LoadedPdf& operator=(const LoadedPdf&) = delete;

    QPDF& qpdf() { return *qpdf_; }
    int page_count();

  private:
    PdfBytes bytes_;  // qpdf reads from here: it must outlive qpdf_
    std::unique_ptr<QPDF> qpdf_;
};

// A new document without pages, which reports no warnings on standard error.
std::unique_ptr<QPDF> new_empty_pdf();

// Appends a copy of every page of `from`, in its order.
void append_pages(QPDF& to, QPDF& from);

enum class StreamWriting {
    as_stored,     // every stream's bytes copied as they are: a lossless and quick copy
    compress_all,  // streams without a filter are Flate-compressed on the way out
};

// Writes the document to `destination` through a temporary file in its folder, replacing it only
// when the whole file was written. With `made_from` (the documents its pages came from) its
// header's version is the highest of theirs, so that a reader knows every feature they use.
// Throws std::exception.
void write_pdf(QPDF& pdf, const std::filesystem::path& destination, StreamWriting streams,
               const std::vector<QPDF*>& made_from = {});

}  // namespace velmora
