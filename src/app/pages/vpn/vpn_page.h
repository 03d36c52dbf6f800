#pragma once
// The VPN page: the connection form, connect and disconnect.

#include <QString>

#include "app/window/page.h"
#include "common/ui_event.h"

namespace velmora {

class VpnPage : public Page {
  public:
    explicit VpnPage(VelmoraSecure& window);

    void show() override;
    void on_event(const VpnStatusStateEvent& event);

    // The operating system's VPN profile that the program drives.
    QString vpn_connection_name = QStringLiteral("velmora VPN");
};

}  // namespace velmora
