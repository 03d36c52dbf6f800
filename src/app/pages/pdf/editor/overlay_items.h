#pragma once
// The editor's items as the save draws them.

#include <vector>

#include "app/pages/pdf/editor/editor_item.h"
#include "app/pages/pdf/editor/overlay_item.h"

namespace velmora {

// One overlay item for each record, in the same (stacking) order.
std::vector<OverlayItem> overlay_items(const std::vector<EditorItemRecord>& records);

}  // namespace velmora
