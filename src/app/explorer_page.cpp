// The file explorer page: SMB, FTP and SFTP folders.

#include "app/velmora_secure.h"

namespace velmora {

void VelmoraSecure::show_file_explorer() {
    _begin_page();
    // The page's widgets are built into page_layout here.
    _schedule_translation();
}

}  // namespace velmora
