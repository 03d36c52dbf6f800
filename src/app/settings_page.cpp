// The settings page: general preferences, the virus database card and uninstall.

#include "app/velmora_secure.h"

namespace velmora {

void VelmoraSecure::show_settings() {
    _begin_page();
    // The page's widgets are built into page_layout here.
    _schedule_translation();
}

}  // namespace velmora
