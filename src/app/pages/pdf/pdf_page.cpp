#include "app/pages/pdf/pdf_page.h"

namespace velmora {

PdfPage::PdfPage(VelmoraSecure& window) : Page(window) {}

void PdfPage::show() {
    begin_page();
    schedule_translation();
}

}  // namespace velmora
