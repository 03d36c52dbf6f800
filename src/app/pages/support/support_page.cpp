#include "app/pages/support/support_page.h"

namespace velmora {

SupportPage::SupportPage(VelmoraSecure& window) : Page(window) {}

void SupportPage::show() {
    begin_page();
    schedule_translation();
}

}  // namespace velmora
