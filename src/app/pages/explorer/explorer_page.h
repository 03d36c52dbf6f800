#pragma once
// The File Explorer page: remote folders over SMB, FTP and SFTP.

#include "app/window/page.h"
#include "common/ui_event.h"

namespace velmora {

class ExplorerPage : public Page {
  public:
    explicit ExplorerPage(VelmoraSecure& window);

    void show() override;
    void on_event(const ExplorerEntriesEvent& event);
    void on_event(const ExplorerErrorEvent& event);
    // Ends the connection to the remote server, if there is one.
    void explorer_disconnect();
};

}  // namespace velmora
