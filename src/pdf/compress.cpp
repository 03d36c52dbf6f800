#include "pdf/compress.h"

#include "common/text_util.h"
#include "pdf/flate_rewrite.h"
#include "pdf/pending_output.h"
#include "pdf/qpdf_document.h"
#include "pdf/size_figures.h"
#include "platform/find_executable.h"
#include "platform/process.h"
#include "storage/json_file.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

std::string doubled_percent(const std::string& text) {
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '%') {
            out += '%';
        }
    }
    return out;
}

// Runs Ghostscript into a temporary file and renames it over the destination; an empty text on
// success, else the failure text. Ghostscript reports some sources it cannot read (a password, a
// damaged file) only on its standard error and still exits with 0 after writing a blank page, so
// its output counts only when it holds the `pages` pages of the source.
std::string run_ghostscript(const fs::path& gs, const fs::path& source, const fs::path& destination,
                            std::chrono::milliseconds timeout, int pages) {
    PendingOutput output(destination);
    ProcessOptions options;
    options.argv = ghostscript_command(gs, source, output.path());
    options.timeout = timeout;
    ProcessResult run = run_process(options);
    if (!run.started) {
        return run.error;
    }
    if (run.timed_out) {
        auto seconds = std::chrono::ceil<std::chrono::seconds>(timeout).count();
        return "Ghostscript melewati batas waktu " + std::to_string(seconds) + " detik";
    }
    if (run.exit_code != 0) {
        std::string err = trim(run.err);
        return err.empty() ? GHOSTSCRIPT_FAILED : err;
    }
    if (fs::file_size(output.path()) == 0) {
        return "Ghostscript tidak menulis file output";
    }
    int written = LoadedPdf(output.path()).page_count();
    if (written != pages) {
        std::string err = trim(run.err);
        return "Ghostscript menulis " + std::to_string(written) + " halaman, bukan " + std::to_string(pages) +
               (err.empty() ? "" : ":\n" + err.substr(0, 2000));
    }
    output.commit();
    return {};
}

}  // namespace

bool same_file_path(const fs::path& a, const fs::path& b) {
    if (fs::absolute(a).lexically_normal() == fs::absolute(b).lexically_normal()) {
        return true;
    }
    std::error_code ec;
    return fs::equivalent(a, b, ec);
}

std::vector<std::string> ghostscript_command(const fs::path& gs, const fs::path& source,
                                             const fs::path& output) {
    return {path_arg(gs),
            "-sDEVICE=pdfwrite",
            "-dCompatibilityLevel=1.4",
            "-dPDFSETTINGS=/ebook",
            "-dNOPAUSE",
            "-dQUIET",
            "-dBATCH",
            "-sOutputFile=" + doubled_percent(path_arg(fs::absolute(output))),
            path_arg(fs::absolute(source))};
}

CompressOptions CompressOptions::installed() {
    CompressOptions options;
    options.ghostscript = find_executable("gs");
    options.library = _pdf_library();
    return options;
}

CompressResult compress_pdf_file(const fs::path& source, const fs::path& destination,
                                 const CompressOptions& options) {
    CompressResult result;
    if (!options.ghostscript && !options.library) {
        result.status = CompressResult::Status::no_tool;
        return result;
    }
    try {
        result.source_size = fs::file_size(source);
        if (options.ghostscript) {
            result.by_ghostscript = true;
            // A source the PDF library cannot read (a password, damage) fails here, with its reason,
            // before Ghostscript makes something of it.
            int pages = LoadedPdf(source).page_count();
            result.error = run_ghostscript(*options.ghostscript, source, destination,
                                           options.ghostscript_timeout, pages);
            if (!result.error.empty()) {
                return result;
            }
        } else {
            rewrite_with_flate(source, destination);
        }
        result.result_size = fs::file_size(destination);
    } catch (const std::exception& e) {
        result.error = error_text(e);
        return result;
    }
    result.reduction = reduction_percent(result.source_size, result.result_size);
    result.status = CompressResult::Status::compressed;
    return result;
}

}  // namespace velmora
