#include "pdf/first_page_overlay.h"

#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QUtil.hh>

#include <stdexcept>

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

PageBox media_box(QPDFPageObjectHelper& page) {
    QPDFObjectHandle box = page.getMediaBox();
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

// A dictionary entry of `holder` that this page alone owns, so that adding to it leaves other pages
// that shared the old one as they were.
QPDFObjectHandle own_dictionary(QPDFObjectHandle holder, const char* key) {
    QPDFObjectHandle value = holder.getKey(key);
    value = value.isDictionary() ? value.shallowCopy() : QPDFObjectHandle::newDictionary();
    holder.replaceKey(key, value);
    return value;
}

}  // namespace

FirstPageOverlay::FirstPageOverlay(const fs::path& source) : source_(std::make_unique<LoadedPdf>(source)) {
    QPDFPageObjectHelper page = first_page(source_->qpdf(), "source");
    box_ = media_box(page);
}

FirstPageOverlay::~FirstPageOverlay() = default;

void FirstPageOverlay::write(const fs::path& overlay, const fs::path& destination) {
    LoadedPdf overlay_pdf(overlay);
    QPDFPageObjectHelper overlay_page = first_page(overlay_pdf.qpdf(), "overlay");
    PageBox overlay_box = media_box(overlay_page);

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

    // Top-left on top-left: the overlay is drawn from its top edge down, like the page view.
    double dx = box_.left - overlay_box.left;
    double dy = box_.top - overlay_box.top;
    std::string draw = "\nQ\nq 1 0 0 1 " + QUtil::double_to_string(dx, 4) + " " +
                       QUtil::double_to_string(dy, 4) + " cm " + name + " Do Q\n";
    // The page's own streams may leave the graphics state changed; q ... Q gives it back.
    page.addPageContents(QPDFObjectHandle::newStream(&pdf, "q\n"), true);
    page.addPageContents(QPDFObjectHandle::newStream(&pdf, draw), false);

    write_pdf(pdf, destination, StreamWriting::as_stored);
}

}  // namespace velmora
