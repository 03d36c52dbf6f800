// The secure browser page: private windows with the domain block.

#include "app/velmora_secure.h"

namespace velmora {

void VelmoraSecure::show_secure_browser() {
    _begin_page();
    // The page's widgets are built into page_layout here.
    _schedule_translation();
}

}  // namespace velmora
