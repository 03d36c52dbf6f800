#pragma once
// PDFs written by hand for tests and benchmarks: A4 pages with known text, a page with a large
// image, a page whose content stream cannot be decoded.

#include <filesystem>
#include <string>
#include <vector>

namespace velmora::test {

struct PdfPageContent {
    std::string content;         // the content stream's bytes as stored
    std::string stream_entries;  // extra entries of the stream's dictionary, e.g. "/Filter /Foo"
    std::string resources;       // the page's /Resources dictionary
    int image_pixels = 0;        // > 0: the resources are one RGB image /Im1 of this many pixels square
};

// A page that shows one line of Helvetica text (ASCII) near its top.
PdfPageContent text_page(const std::string& text);
// A page with an uncompressed RGB image of pixels x pixels drawn 4 inches wide (a photo-like
// pattern at high resolution, which Ghostscript's ebook setting shrinks).
PdfPageContent image_page(int pixels);
// A text page whose content stream claims a filter that no reader knows.
PdfPageContent undecodable_page(const std::string& text);

void write_pdf(const std::filesystem::path& path, const std::vector<PdfPageContent>& pages);
// One text page per entry.
void write_text_pdf(const std::filesystem::path& path, const std::vector<std::string>& page_texts);

}  // namespace velmora::test
