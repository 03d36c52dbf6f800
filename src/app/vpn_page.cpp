// The VPN page: the connection form, connect and disconnect.

#include "app/velmora_secure.h"

namespace velmora {

void VelmoraSecure::show_vpn() {
    _begin_page();
    // The page's widgets are built into page_layout here.
    _schedule_translation();
}

}  // namespace velmora
