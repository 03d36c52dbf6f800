// Reactions to the VPN status probe and the remote listings; the VPN page and the file explorer
// apply them.

#include "app/velmora_secure.h"

namespace velmora {

void VelmoraSecure::on_event(const ExplorerEntriesEvent&) {}

void VelmoraSecure::on_event(const ExplorerErrorEvent&) {}

void VelmoraSecure::on_event(const VpnStatusStateEvent&) {}

}  // namespace velmora
