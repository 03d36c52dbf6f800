// The cleaner page: cleanup categories with their sizes, cleaning, duplicate files.

#include "app/velmora_secure.h"

namespace velmora {

void VelmoraSecure::show_cleaner() {
    _begin_page();
    // The page's widgets are built into page_layout here.
    _schedule_translation();
}

}  // namespace velmora
