#include "pdf/first_page_overlay.h"

#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QUtil.hh>

#include <algorithm>
#include <stdexcept>

#include "common/path_text.h"
#include "pdf/qpdf_document.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

QPDFPageObjectHelper first_page(QPDF& pdf, const char* which) {
    auto pages = QPDFPageDocumentHelper(pdf).getAllPages();
    if (pages.empty()) {
        throw std::runtime_error(std::string("the ") + which + " PDF has no pages");
    }
    return pages.front();
}

PageBox rectangle_of(QPDFObjectHandle box) {
    if (!box.isRectangle()) {
        throw std::runtime_error("page 1 has no valid media box");
    }
    QPDFObjectHandle::Rectangle r = box.getArrayAsRectangle();
    PageBox result{std::min(r.llx, r.urx), std::min(r.lly, r.ury), std::max(r.llx, r.urx),
                   std::max(r.lly, r.ury)};
    if (result.width() <= 0 || result.height() <= 0) {
        throw std::runtime_error("page 1 has an empty media box");
    }
    return result;
}

// The quarter turns of /Rotate as 0, 90, 180 or 270; another angle is not valid and reads as 0.
int rotation_of(QPDFPageObjectHelper& page) {
    QPDFObjectHandle rotate = page.getAttribute("/Rotate", false);
    if (!rotate.isInteger()) {
        return 0;
    }
    long long angle = ((rotate.getIntValue() % 360) + 360) % 360;
    return angle % 90 == 0 ? static_cast<int>(angle) : 0;
}

// A dictionary entry of `holder` that this page alone owns, so that adding to it leaves other pages
// that shared the old one as they were.
QPDFObjectHandle own_dictionary(QPDFObjectHandle holder, const char* key) {
    QPDFObjectHandle value = holder.getKey(key);
    value = value.isDictionary() ? value.shallowCopy() : QPDFObjectHandle::newDictionary();
    holder.replaceKey(key, value);
    return value;
}

}  // namespace

FirstPageOverlay::FirstPageOverlay(const fs::path& source)
    : FirstPageOverlay(read_pdf_bytes(source), path_to_text(source)) {}

FirstPageOverlay::FirstPageOverlay(PdfBytes source, const std::string& name)
    : source_(std::make_unique<LoadedPdf>(std::move(source), name)) {
    QPDFPageObjectHelper page = first_page(source_->qpdf(), "source");
    box_ = rectangle_of(page.getCropBox());
    rotation_ = rotation_of(page);
}

ShownPageSize FirstPageOverlay::first_page_size() const {
    if (rotation_ == 90 || rotation_ == 270) {
        return {box_.height(), box_.width()};
    }
    return {box_.width(), box_.height()};
}

FirstPageOverlay::~FirstPageOverlay() = default;

std::string FirstPageOverlay::placement(const PageBox& overlay) const {
    // The overlay's top-left corner goes to the shown page's top-left corner: for a turned page
    // that is another corner of the crop box, and the overlay turns with it.
    const PageBox& b = box_;
    const double h = overlay.height();
    double m[6];
    switch (rotation_) {
        case 90:
            m[0] = 0, m[1] = 1, m[2] = -1, m[3] = 0, m[4] = b.left + h + overlay.bottom,
            m[5] = b.bottom - overlay.left;
            break;
        case 180:
            m[0] = -1, m[1] = 0, m[2] = 0, m[3] = -1, m[4] = b.right + overlay.left,
            m[5] = b.bottom + h + overlay.bottom;
            break;
        case 270:
            m[0] = 0, m[1] = -1, m[2] = 1, m[3] = 0, m[4] = b.right - h - overlay.bottom,
            m[5] = b.top + overlay.left;
            break;
        default:
            m[0] = 1, m[1] = 0, m[2] = 0, m[3] = 1, m[4] = b.left - overlay.left,
            m[5] = b.top - h - overlay.bottom;
            break;
    }
    std::string text;
    for (double value : m) {
        text += (text.empty() ? "" : " ") + QUtil::double_to_string(value, 4);
    }
    return text;
}

void FirstPageOverlay::write(const fs::path& overlay, const fs::path& destination) {
    LoadedPdf overlay_pdf(overlay);
    QPDFPageObjectHelper overlay_page = first_page(overlay_pdf.qpdf(), "overlay");
    PageBox overlay_box = rectangle_of(overlay_page.getMediaBox());

    QPDF& pdf = source_->qpdf();
    QPDFObjectHandle form = pdf.copyForeignObject(overlay_page.getFormXObjectForPage(false));

    QPDFPageObjectHelper page = first_page(pdf, "source");
    QPDFObjectHandle page_dict = page.getObjectHandle();
    // Resources may be inherited or shared with other pages: page 1 gets copies of its own.
    QPDFObjectHandle resources = page.getAttribute("/Resources", true);
    if (!resources.isDictionary()) {
        resources = QPDFObjectHandle::newDictionary();
        page_dict.replaceKey("/Resources", resources);
    }
    QPDFObjectHandle xobjects = own_dictionary(resources, "/XObject");
    int suffix = 1;
    std::string name = resources.getUniqueResourceName("/Fx", suffix);
    xobjects.replaceKey(name, form);

    std::string draw = "\nQ\nq " + placement(overlay_box) + " cm " + name + " Do Q\n";
    // The page's own streams may leave the graphics state changed; q ... Q gives it back.
    page.addPageContents(QPDFObjectHandle::newStream(&pdf, "q\n"), true);
    page.addPageContents(QPDFObjectHandle::newStream(&pdf, draw), false);

    write_pdf(pdf, destination, StreamWriting::as_stored);
}

}  // namespace velmora
