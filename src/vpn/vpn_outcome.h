#pragma once
// What a VPN operation asks the window to show. The window only draws it: the status line, the one
// visible button (set_vpn_connection_controls), the rail's connection dot, a message, and the file
// explorer's disconnection when the VPN it was reached through went down.

#include <optional>
#include <string>

namespace velmora {

// The colours of the status line, named as in the window's colour table.
enum class VpnTone { muted, green, red };

struct VpnStatusLine {
    std::string text;
    VpnTone tone = VpnTone::muted;
    bool operator==(const VpnStatusLine&) const = default;
};

enum class VpnNoticeKind {
    dialog,     // the VPN page's own message dialog (vpn_popup) titled "VPN"
    error_box,  // an error message box titled "VPN"
};

struct VpnNotice {
    VpnNoticeKind kind = VpnNoticeKind::dialog;
    std::string text;
    bool operator==(const VpnNotice&) const = default;
};

struct VpnOutcome {
    std::optional<VpnStatusLine> status;  // shown when the page is
    std::optional<bool> controls;         // set_vpn_connection_controls(value), which also sets the dot
    std::optional<bool> nav_connection;   // the rail's dot alone, when the page is not shown
    std::optional<VpnNotice> notice;
    bool disconnect_explorer = false;  // if the file explorer is connected, disconnect it
    bool operator==(const VpnOutcome&) const = default;
};

}  // namespace velmora
