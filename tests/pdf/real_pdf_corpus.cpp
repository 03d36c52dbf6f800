/*
 * Builds a corpus of PDFs that the code under test did not make. Three files from the asymptote
 * documentation package are used where the package installed them. Variants of them are written
 * into the caller's folder in three ways: with the qpdf command (encryption, linearizing, version,
 * rotation, object streams), with the qpdf library (page-tree edits) and with raw byte damage.
 * Every entry records the intact file whose pages it should match. A missing package file or a
 * failing qpdf throws std::runtime_error before the list is returned.
 */
#include "pdf/real_pdf_corpus.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <stdexcept>

#include "platform/process.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

const fs::path DOCS = "/usr/share/doc/asymptote";

// Throws instead of returning a path that does not exist, and the message names what installs the
// file.
fs::path package_file(const char* name) {
    fs::path path = DOCS / name;
    if (!fs::exists(path)) {
        throw std::runtime_error(path.string() + " is missing: scripts/install-deps installs asymptote-doc");
    }
    return path;
}

void qpdf_tool(const std::vector<std::string>& arguments) {
    ProcessOptions options;
    options.argv = {"qpdf"};
    // The arguments are appended after "qpdf" unchanged; real_pdf_corpus decides their order.
    options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
    ProcessResult run = run_process(options);
    // 3: written with warnings
    if (!run.started || (run.exit_code != 0 && run.exit_code != 3)) {
        // Both error fields are joined so the message keeps whatever was reported.
        throw std::runtime_error("qpdf failed: " + run.err + run.error);
    }
}

// Changes the document with the qpdf library and writes it.
template <typename Change>
void rewrite(const fs::path& from, const fs::path& to, Change change) {
    QPDF pdf;
    // Both libraries keep the name they are given until they are done: it must outlive them.
    const std::string source = from.string(), destination = to.string();
    // The whole file is read, changed in memory by the callback and written to the new path; the
    // source is not modified.
    pdf.processFile(source.c_str());
    change(pdf);
    QPDFWriter writer(pdf, destination.c_str());
    writer.write();
}

// Every page's media box moved up to the root of the page tree, which the pages inherit.
void inherit_boxes(QPDF& pdf) {
    QPDFObjectHandle root = pdf.getRoot().getKey("/Pages");
    // This copies any attribute a page inherits onto the page itself first, so the first page is
    // sure to have its own /MediaBox to copy up to the root.
    pdf.pushInheritedAttributesToPage();
    auto pages = QPDFPageDocumentHelper(pdf).getAllPages();
    // The root takes the first page's box. Once every page's own boxes are removed below, all
    // pages inherit that one box.
    root.replaceKey("/MediaBox", pages.front().getObjectHandle().getKey("/MediaBox"));
    for (auto& page : pages) {
        page.getObjectHandle().removeKey("/MediaBox");
        page.getObjectHandle().removeKey("/CropBox");
    }
}

void crop_first_page(QPDF& pdf) {
    auto page = QPDFPageDocumentHelper(pdf).getAllPages().front().getObjectHandle();
    // The array gives the lower-left and upper-right corners in points: 560 - 40 = 520 wide and
    // 720 - 90 = 630 high, smaller than the A4 media box of the reference card.
    page.replaceKey("/CropBox", QPDFObjectHandle::parse("[40 90 560 720]"));
}

std::string with_bytes_changed(const fs::path& from, void (*change)(std::string&)) {
    std::string bytes = read_file(from);
    change(bytes);
    return bytes;
}

void truncate_to_two_thirds(std::string& bytes) {
    // For example, a 9000-byte file keeps its first 6000 bytes and loses everything at its end.
    bytes.resize(bytes.size() * 2 / 3);
}

// The offset after "startxref" points into the middle of nowhere.
void break_xref(std::string& bytes) {
    // The last "startxref" is used; its offset is the number that follows it.
    std::size_t at = bytes.rfind("startxref");
    std::size_t number = bytes.find_first_of("0123456789", at);
    std::size_t end = bytes.find_first_not_of("0123456789", number);
    // The offset digits are replaced by a third of the file size. For example, a 30000-byte file
    // gets 10000, which points into the middle of the body.
    bytes.replace(number, end - number, std::to_string(bytes.size() / 3));
}

void zero_a_block(std::string& bytes) {
    std::size_t at = bytes.size() / 2;
    // 4096 bytes from the middle are set to zero; the end is clamped, so a file shorter than that
    // loses only its second half.
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(at),
              bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), at + 4096)), '\0');
}

}  // namespace

std::vector<RealPdf> real_pdf_corpus(const fs::path& folder) {
    using Kind = RealPdf::Kind;
    const fs::path manual = package_file("TeXShopAndAsymptote.pdf");  // pdfTeX, 2 pages
    const fs::path card = package_file("asyRefCard.pdf");             // pdfTeX, 3 pages, A4
    const fs::path old = package_file("examples/pixel.pdf");          // Ghostscript 8, PDF 1.2
    // The three originals are their own originals, and each is listed under its package path.
    std::vector<RealPdf> corpus{
        {"pdfTeX manual", manual, Kind::intact, manual},
        {"pdfTeX reference card", card, Kind::intact, card},
        {"old Ghostscript picture", old, Kind::intact, old},
    };
    // Adds the input file after the given arguments, then the output, and records the variant as
    // made from the manual.
    auto variant = [&](const char* name, Kind kind, const std::vector<std::string>& arguments) {
        fs::path out = folder / (std::string(name) + ".pdf");
        std::vector<std::string> argv = arguments;
        argv.push_back(manual.string());
        if (argv.front() == "--encrypt") {
            // For --encrypt, the input moves to the front. This gives qpdf <manual> --encrypt ...
            // -- <output>, with "--" closing the encryption options.
            argv.erase(argv.end() - 1);
            argv.insert(argv.begin(), manual.string());
        }
        argv.push_back(out.string());
        qpdf_tool(argv);
        corpus.push_back({name, out, kind, manual});
    };
    variant("user password", Kind::needs_password, {"--encrypt", "geheim", "eigner", "256", "--"});
    // An empty user password means the file opens without asking, so this variant must be read
    // like an intact one.
    variant("owner password only", Kind::intact, {"--encrypt", "", "eigner", "256", "--"});
    variant("linearized", Kind::intact, {"--linearize"});
    variant("PDF 2.0", Kind::intact, {"--force-version=2.0"});
    variant("page 1 turned", Kind::intact, {"--rotate=+90:1"});
    variant("object streams", Kind::intact, {"--object-streams=generate"});

    fs::path inherited = folder / "inherited boxes.pdf";
    rewrite(manual, inherited, inherit_boxes);
    corpus.push_back({"inherited boxes", inherited, Kind::intact, manual});
    fs::path cropped = folder / "crop box.pdf";
    rewrite(card, cropped, crop_first_page);
    corpus.push_back({"crop box", cropped, Kind::intact, card});

    // Each damage is a plain function applied to an in-memory copy of the manual's bytes, then
    // written out as is.
    struct Damage {
        const char* name;
        void (*change)(std::string&);
    } damages[] = {
        {"truncated", truncate_to_two_thirds},
        {"broken xref", break_xref},
        {"zeroed block", zero_a_block},
    };
    for (const auto& damage : damages) {
        fs::path out = folder / (std::string(damage.name) + ".pdf");
        write_file(out, with_bytes_changed(manual, damage.change));
        // A damaged file keeps the manual as its original, so a result that reads it must match
        // the manual's pages.
        corpus.push_back({damage.name, out, Kind::damaged, manual});
    }
    return corpus;
}

}  // namespace velmora::test
