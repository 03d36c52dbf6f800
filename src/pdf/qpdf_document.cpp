#include "pdf/qpdf_document.h"

#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <fstream>
#include <iterator>

#include "common/path_text.h"
#include "pdf/pending_output.h"

namespace fs = std::filesystem;

namespace velmora {

LoadedPdf::LoadedPdf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw fs::filesystem_error("cannot open", path,
                                   std::make_error_code(std::errc::no_such_file_or_directory));
    }
    bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        throw fs::filesystem_error("cannot read", path, std::make_error_code(std::errc::io_error));
    }
    qpdf_ = std::make_unique<QPDF>();
    qpdf_->setSuppressWarnings(true);
    std::string name = path_to_text(path);
    qpdf_->processMemoryFile(name.c_str(), bytes_.data(), bytes_.size());
}

std::unique_ptr<QPDF> new_empty_pdf() {
    auto pdf = std::make_unique<QPDF>();
    pdf->setSuppressWarnings(true);
    pdf->emptyPDF();
    return pdf;
}

void append_pages(QPDF& to, QPDF& from) {
    QPDFPageDocumentHelper target(to);
    for (auto& page : QPDFPageDocumentHelper(from).getAllPages()) {
        target.addPage(page, false);
    }
}

void write_pdf(QPDF& pdf, const fs::path& destination, StreamWriting streams) {
    PendingOutput output(destination);
    std::string name = output.path().string();
    QPDFWriter writer(pdf, name.c_str());
    if (streams == StreamWriting::as_stored) {
        writer.setDecodeLevel(qpdf_dl_none);
        writer.setStreamDataMode(qpdf_s_preserve);
    }
    writer.write();
    output.commit();
}

}  // namespace velmora
