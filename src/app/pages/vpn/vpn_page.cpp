#include "app/pages/vpn/vpn_page.h"

namespace velmora {

VpnPage::VpnPage(VelmoraSecure& window) : Page(window) {}

void VpnPage::show() {
    begin_page();
    schedule_translation();
}

void VpnPage::on_event(const VpnStatusStateEvent&) {}

}  // namespace velmora
