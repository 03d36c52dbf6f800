// The reports page: scan history, security events and export. It builds its texts in the chosen language
// itself, so no translation pass follows.

#include "app/velmora_secure.h"

namespace velmora {

void VelmoraSecure::show_report() {
    _begin_page();
    // The page's widgets are built into page_layout here.
}

}  // namespace velmora
