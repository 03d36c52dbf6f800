/*
 * Reads PDFs the way outside tools see them, so tests can check output without trusting the
 * editor's own code. pdftoppm renders a page to an image, pdftotext gives word boxes, pdfimages
 * and pdffonts list a page's pictures and a file's fonts, qpdf reads one page's raw content
 * streams, and zbarimg decodes a QR picture. Every tool runs through run with a 60-second limit.
 * The poppler helpers throw runtime_error carrying stderr when a tool fails, while decode_qr
 * returns an empty string instead. The poppler tools take 1-based page numbers; content_streams
 * takes a 0-based index.
 */
#include "pages/pdf/editor/pdf_pixels.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <QString>
#include <iterator>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "platform/process.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

ProcessResult run(std::vector<std::string> argv) {
    ProcessOptions options;
    options.argv = std::move(argv);
    options.timeout = std::chrono::seconds(60);
    options.text = false;
    return run_process(options);
}

// The rows of a poppler listing (pdffonts, pdfimages -list) below its two heading lines, split at
// white space.
std::vector<std::vector<std::string>> listing_rows(std::vector<std::string> argv) {
    // The tool name is copied before argv is moved into run, so it is still there for the error
    // message.
    std::string tool = argv.front();
    ProcessResult listed = run(std::move(argv));
    if (listed.exit_code != 0) {
        throw std::runtime_error(tool + " failed: " + listed.err);
    }
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(listed.out);
    std::string line;
    // The empty loop only skips up to two heading lines; a shorter output simply leaves nothing
    // for the rows.
    for (int header = 0; header < 2 && std::getline(lines, line); ++header) {
    }
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        // istream_iterator splits on any white space, so a blank line becomes an empty row, which
        // the callers' column checks then skip.
        rows.emplace_back(std::istream_iterator<std::string>(words), std::istream_iterator<std::string>());
    }
    return rows;
}

}  // namespace

QImage render_pdf_page(const fs::path& pdf, int page, int dpi, QRect area, bool crop_box) {
    TempDir dir;
    std::vector<std::string> argv{
        "pdftoppm", "-f", std::to_string(page), "-l", std::to_string(page), "-singlefile",
        "-png",     "-r", std::to_string(dpi)};
    // An empty area renders the whole page. Otherwise -x, -y, -W and -H cut out that rectangle,
    // measured in pixels at the given dpi.
    if (!area.isEmpty()) {
        argv.insert(argv.end(), {"-x", std::to_string(area.x()), "-y", std::to_string(area.y()), "-W",
                                 std::to_string(area.width()), "-H", std::to_string(area.height())});
    }
    if (crop_box) {
        argv.push_back("-cropbox");
    }
    // With -singlefile the output is named page.png, with no page-number suffix, which is what the
    // read below expects.
    argv.insert(argv.end(), {path_arg(pdf), path_arg(dir / "page")});
    ProcessResult rendered = run(argv);
    if (rendered.exit_code != 0) {
        throw std::runtime_error("pdftoppm failed: " + rendered.err);
    }
    // Converting to RGB32 gives every result one pixel format, so pixel comparisons do not depend
    // on how the PNG was stored.
    return QImage(QString::fromStdString((dir / "page.png").string())).convertToFormat(QImage::Format_RGB32);
}

std::vector<WordBox> word_boxes(const fs::path& pdf, int page) {
    ProcessResult listed = run(
        {"pdftotext", "-bbox", "-f", std::to_string(page), "-l", std::to_string(page), path_arg(pdf), "-"});
    if (listed.exit_code != 0) {
        throw std::runtime_error("pdftotext failed: " + listed.err);
    }
    std::vector<WordBox> words;
    // Each word element yields its four coordinates in groups 1 to 4 and its text in group 5. The
    // text is taken as it appears, without unescaping entities.
    static const std::regex word(
        R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
    for (std::sregex_iterator it(listed.out.begin(), listed.out.end(), word), end; it != end; ++it) {
        words.push_back(
            {(*it)[5], std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])});
    }
    return words;
}

std::vector<std::string> content_streams(const fs::path& pdf, int page_index) {
    QPDF document;
    document.setSuppressWarnings(true);
    document.processFile(pdf.string().c_str());
    // at() throws out_of_range for an index past the last page.
    auto page = QPDFPageDocumentHelper(document).getAllPages().at(static_cast<size_t>(page_index));
    std::vector<std::string> streams;
    // wrapInArray lets a page with a single stream and a page with an array of streams be read the
    // same way.
    for (auto& stream : page.getObjectHandle().getKey("/Contents").wrapInArray().aitems()) {
        // The data is raw, so any filters on the stream are still applied to the bytes returned.
        auto data = stream.getRawStreamData();
        streams.emplace_back(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
    }
    return streams;
}

std::vector<ImageUse> images_of(const fs::path& pdf, int page) {
    std::vector<ImageUse> images;
    // page, number, type, width, height, ...
    for (const auto& columns : listing_rows(
             {"pdfimages", "-list", "-f", std::to_string(page), "-l", std::to_string(page), path_arg(pdf)})) {
        // Rows with fewer than five columns lack a size and are skipped. Otherwise column 2 is the
        // type and columns 3 and 4 are the width and height.
        if (columns.size() >= 5) {
            images.push_back({columns[2], std::stoi(columns[3]), std::stoi(columns[4])});
        }
    }
    return images;
}

std::vector<FontUse> fonts_of(const fs::path& pdf) {
    std::vector<FontUse> fonts;
    for (const auto& columns : listing_rows({"pdffonts", path_arg(pdf)})) {
        // name, type (one or two words), encoding, emb, sub, uni, object number, generation
        if (columns.size() >= 8) {
            // Counting from the end avoids the type that may span one or two words: with encoding,
            // emb, sub, uni, object and generation last, emb is fifth from the end.
            fonts.push_back({columns.front(), columns[columns.size() - 5] == "yes"});
        }
    }
    return fonts;
}

std::string decode_qr(const fs::path& picture) {
    ProcessResult decoded = run({"zbarimg", "--quiet", "--raw", "-Sbinary", path_arg(picture)});
    if (decoded.exit_code != 0) {
        // A failed run, which includes a picture with no code found, returns an empty string
        // rather than throwing.
        return {};
    }
    std::string text = decoded.out;
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();  // zbarimg ends each code with a line break
    }
    return text;
}

}  // namespace velmora::test
