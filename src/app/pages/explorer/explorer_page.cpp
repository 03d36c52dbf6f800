#include "app/pages/explorer/explorer_page.h"

namespace velmora {

ExplorerPage::ExplorerPage(VelmoraSecure& window) : Page(window) {}

void ExplorerPage::show() {
    begin_page();
    schedule_translation();
}

void ExplorerPage::on_event(const ExplorerEntriesEvent&) {}

void ExplorerPage::on_event(const ExplorerErrorEvent&) {}

void ExplorerPage::explorer_disconnect() {}

}  // namespace velmora
