#include "app/pages/browser/browser_page.h"

namespace velmora {

BrowserPage::BrowserPage(VelmoraSecure& window) : Page(window) {}

void BrowserPage::show() {
    begin_page();
    schedule_translation();
}

}  // namespace velmora
