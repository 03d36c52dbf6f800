/*
 * Loads PDFs into qpdf from bytes held in memory, appends pages between documents and writes them
 * out. LoadedPdf keeps the shared byte buffer beside the QPDF that parses it. read_readable_pdf
 * parses once only to validate. write_pdf writes through a PendingOutput, so the destination
 * changes only after QPDFWriter finishes, and it sets the header to the highest version among the
 * inputs.
 */
#include "pdf/qpdf_document.h"

#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <tuple>

#include "common/path_text.h"
#include "pdf/pdf_errors.h"
#include "pdf/pending_output.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

// "1.7" with extension level 3 as (1, 7, 3), for comparing.
struct Version {
    int major = 1, minor = 0, extension = 0;
    std::string text;
    auto key() const { return std::tuple(major, minor, extension); }
};

Version version_of(QPDF& pdf) {
    Version v;
    v.text = pdf.getPDFVersion();
    // A header sscanf cannot read leaves the defaults (1, 0). "1.7" gives (1, 7).
    std::sscanf(v.text.c_str(), "%d.%d", &v.major, &v.minor);
    v.extension = pdf.getExtensionLevel();
    return v;
}

}  // namespace

PdfBytes read_pdf_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw fs::filesystem_error("cannot open", path,
                                   std::make_error_code(std::errc::no_such_file_or_directory));
    }
    auto bytes =
        std::make_shared<std::string>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // bad() catches a read error partway through, which the opening check cannot see.
    if (in.bad()) {
        throw fs::filesystem_error("cannot read", path, std::make_error_code(std::errc::io_error));
    }
    return bytes;
}

PdfBytes read_readable_pdf(const fs::path& path) {
    PdfBytes bytes = read_pdf_bytes(path);
    // Parsed and discarded only to reject a damaged or password-protected file here; the caller
    // gets the same bytes back.
    LoadedPdf check(bytes, path_to_text(path));
    return bytes;
}

LoadedPdf::LoadedPdf(const fs::path& path) : LoadedPdf(read_pdf_bytes(path), path_to_text(path)) {}

LoadedPdf::LoadedPdf(PdfBytes bytes, const std::string& name) : bytes_(std::move(bytes)) {
    qpdf_ = std::make_unique<QPDF>();
    qpdf_->setSuppressWarnings(true);
    try {
        qpdf_->processMemoryFile(name.c_str(), bytes_->data(), bytes_->size());
    } catch (const QPDFExc& e) {
        // Only a password failure is reworded, to a text naming the file; other qpdf errors
        // propagate unchanged.
        if (e.getErrorCode() == qpdf_e_password) {
            throw std::runtime_error(name + ": " + PASSWORD_PROTECTED);
        }
        throw;
    }
}

int LoadedPdf::page_count() {
    return static_cast<int>(QPDFPageDocumentHelper(*qpdf_).getAllPages().size());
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
        // false appends at the end, so the pages keep their order after those already in `to`.
        target.addPage(page, false);
    }
}

void write_pdf(QPDF& pdf, const fs::path& destination, StreamWriting streams,
               const std::vector<QPDF*>& made_from) {
    PendingOutput output(destination);
    std::string name = output.path().string();
    QPDFWriter writer(pdf, name.c_str());
    // as_stored turns off decoding and keeps stream data as stored; compress_all leaves the
    // writer's own defaults.
    if (streams == StreamWriting::as_stored) {
        writer.setDecodeLevel(qpdf_dl_none);
        writer.setStreamDataMode(qpdf_s_preserve);
    }
    const Version* highest = nullptr;
    std::vector<Version> versions;
    // The reserve keeps push_back from reallocating, which would leave `highest` pointing into
    // freed storage.
    versions.reserve(made_from.size());
    for (QPDF* input : made_from) {
        versions.push_back(version_of(*input));
        // Tuples compare field by field, so (1, 7, 3) beats (1, 7, 0) and (1, 6, 5). On a tie the
        // first input stays.
        if (!highest || versions.back().key() > highest->key()) {
            highest = &versions.back();
        }
    }
    if (highest) {
        // Exactly that version: a new document would otherwise start at qpdf's own 1.3.
        writer.forcePDFVersion(highest->text, highest->extension);
    }
    writer.write();
    // If write throws, commit is skipped and the PendingOutput destructor removes the temporary,
    // leaving the destination as it was.
    output.commit();
}

}  // namespace velmora
