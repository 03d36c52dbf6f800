/*
 * Builds small PDF files by hand for tests. Each page is a content stream, optional extra stream
 * entries, and resources. write_pdf writes the objects in order, records each one's byte offset,
 * and ends with an xref table and a trailer pointing at the catalog. Text pages use the standard
 * Helvetica font, and the undecodable variant adds a /Filter entry naming a nonstandard filter.
 * Image pages draw one generated RGB picture whose pixels come from a fixed-seed generator, so
 * every run writes the same bytes.
 */
#include "support/pdf_files.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace velmora::test {
namespace {

const char* const FONT_RESOURCES =
    "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";

std::string text_content(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        // A PDF literal string ends at an unmatched ')' and treats a backslash as an escape, so
        // these three characters are prefixed; for example a(b) becomes a\(b\).
        if (c == '(' || c == ')' || c == '\\') {
            escaped += '\\';
        }
        escaped += c;
    }
    // Font F1 at 24 points, starting 72 points from the left and 760 from the bottom of the page.
    return "BT /F1 24 Tf 72 760 Td (" + escaped + ") Tj ET\n";
}

}  // namespace

PdfPageContent text_page(const std::string& text) {
    return {text_content(text), "", FONT_RESOURCES};
}

PdfPageContent undecodable_page(const std::string& text) {
    return {text_content(text), "/Filter /VelmoraUnknownDecode", FONT_RESOURCES};
}

PdfPageContent image_page(int pixels) {
    // Draws Im1 scaled to a 288-point square with its corner at (153, 400); write_pdf generates
    // the image and the resources that name it from pixels.
    return {"q 288 0 0 288 153 400 cm /Im1 Do Q\n", "", "", pixels};
}

void write_pdf(const std::filesystem::path& path, const std::vector<PdfPageContent>& pages) {
    // The second line holds bytes above 127, the usual PDF marker that the file is binary.
    std::string out = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";
    std::vector<std::size_t> offsets;
    // Object numbers start at 1 and follow the order of writing: after the push, offsets.size() is
    // the new object's number, and its entry holds the byte position where the object starts.
    auto object = [&](const std::string& body) {
        offsets.push_back(out.size());
        out += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
        return offsets.size();
    };
    auto stream = [&](const std::string& entries, const std::string& data) {
        return object("<< /Length " + std::to_string(data.size()) + (entries.empty() ? "" : " " + entries) +
                      " >>\nstream\n" + data + "\nendstream");
    };
    object("<< /Type /Catalog /Pages 2 0 R >>");
    offsets.push_back(0);  // object 2, the page tree, is written once the pages have numbers
    std::string kids;
    for (const auto& page : pages) {
        std::string resources = page.resources;
        if (page.image_pixels > 0) {
            int n = page.image_pixels;
            // n by n pixels of three bytes each; for example, n = 100 gives 30,000 bytes.
            std::string data(static_cast<std::size_t>(n) * n * 3, '\0');
            unsigned seed = 12345;
            for (int y = 0; y < n; ++y) {
                for (int x = 0; x < n; ++x) {
                    // A linear congruential step from a fixed seed, so the noise, and with it the
                    // file, is the same on each run; noise ranges from 0 to 47.
                    seed = seed * 1103515245u + 12345u;
                    int noise = static_cast<int>((seed >> 16) % 48);
                    std::size_t at = (static_cast<std::size_t>(y) * n + x) * 3;
                    data[at] = static_cast<char>((x * 255 / n + noise) % 256);
                    data[at + 1] = static_cast<char>((y * 255 / n + noise) % 256);
                    data[at + 2] = static_cast<char>(((x + y) * 127 / n + noise) % 256);
                }
            }
            std::size_t image =
                stream("/Type /XObject /Subtype /Image /Width " + std::to_string(n) + " /Height " +
                           std::to_string(n) + " /ColorSpace /DeviceRGB /BitsPerComponent 8",
                       data);
            resources = "<< /XObject << /Im1 " + std::to_string(image) + " 0 R >> >>";
        }
        std::size_t content = stream(page.stream_entries, page.content);
        std::size_t number = object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources " +
                                    resources + " /Contents " + std::to_string(content) + " 0 R >>");
        kids += std::to_string(number) + " 0 R ";
    }
    // The page tree's offset fills the slot reserved for object 2, now that every page's number is
    // known.
    offsets[1] = out.size();
    out += "2 0 obj\n<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) +
           " >>\nendobj\n";
    std::size_t xref = out.size();
    // Entry 0 is the free head; entries for objects 1 to N follow, so the count is offsets.size()
    // + 1. For one text page this is 5: free head, catalog, page tree, content, page.
    out += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        char line[32];
        // Each xref line is exactly 20 bytes: a ten-digit offset, a five-digit generation, the n
        // flag, and a two-byte end of space and newline.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    // The stream state is checked only after the write, so a failure to open and a failure to
    // write both throw here.
    if (!file) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

void write_text_pdf(const std::filesystem::path& path, const std::vector<std::string>& page_texts) {
    std::vector<PdfPageContent> pages;
    for (const auto& text : page_texts) {
        pages.push_back(text_page(text));
    }
    write_pdf(path, pages);
}

}  // namespace velmora::test
