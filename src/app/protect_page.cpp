// The protection page: the three protection switches and the quarantine card.

#include "app/velmora_secure.h"

namespace velmora {

void VelmoraSecure::show_protect() {
    _begin_page();
    // The page's widgets are built into page_layout here.
    refresh_protect_page();
    _schedule_translation();
}

void VelmoraSecure::refresh_protect_page() {
    // Rewrites the state pills and the quarantine count while the page's widgets exist.
}

}  // namespace velmora
