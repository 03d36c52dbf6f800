#pragma once
// What poppler and qpdf see in a saved PDF: a page's pixels, its words with their boxes, and the
// stored bytes of each of its content streams.

#include <QImage>
#include <QRect>
#include <filesystem>
#include <string>
#include <vector>

namespace velmora::test {

// Page `page` (from 1) rendered by pdftoppm at `dpi`; at 72 a pixel is a point, from the top-left.
// A non-empty `area` (in pixels of the whole rendered page) renders only that part. With `crop_box`
// the page's crop box is rendered, as viewers show it, else its media box.
QImage render_pdf_page(const std::filesystem::path& pdf, int page, int dpi, QRect area = {},
                       bool crop_box = false);

struct WordBox {
    std::string text;
    double x_min = 0, y_min = 0, x_max = 0, y_max = 0;  // points from the top-left
};
// The words of page `page` as pdftotext -bbox reports them.
std::vector<WordBox> word_boxes(const std::filesystem::path& pdf, int page);

// The stored (undecoded) bytes of each content stream of page `page_index` (from 0), in order.
std::vector<std::string> content_streams(const std::filesystem::path& pdf, int page_index);

struct ImageUse {
    std::string type;  // "image", or "smask" for a picture's transparency
    int width = 0;
    int height = 0;
};
// The pictures pdfimages lists for page `page` (from 1).
std::vector<ImageUse> images_of(const std::filesystem::path& pdf, int page);

struct FontUse {
    std::string name;
    bool embedded = false;
};
// The fonts pdffonts lists for the whole document.
std::vector<FontUse> fonts_of(const std::filesystem::path& pdf);

// The text zbarimg decodes from a picture file; empty when it finds no code.
std::string decode_qr(const std::filesystem::path& picture);

}  // namespace velmora::test
