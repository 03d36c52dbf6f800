#pragma once
// The order in which a folder's entries are shown.

#include <vector>

#include "common/ui_event.h"

namespace velmora {

// Drops "." and "..", then puts folders before files and each group in the order of the lower-case
// names; entries with equal keys keep the server's order.
std::vector<RemoteEntry> sort_remote_entries(std::vector<RemoteEntry> entries);

}  // namespace velmora
