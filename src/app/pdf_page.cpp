// The PDF tools page: compress, merge and the editor.

#include "app/velmora_secure.h"

namespace velmora {

void VelmoraSecure::show_pdf() {
    _begin_page();
    // The page's widgets are built into page_layout here.
    _schedule_translation();
}

}  // namespace velmora
