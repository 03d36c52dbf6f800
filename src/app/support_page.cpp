// The support page: the product, its features and how to reach the maker.

#include "app/velmora_secure.h"

namespace velmora {

void VelmoraSecure::show_support() {
    _begin_page();
    // The page's widgets are built into page_layout here.
    _schedule_translation();
}

}  // namespace velmora
