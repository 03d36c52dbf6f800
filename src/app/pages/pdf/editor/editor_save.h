#pragma once
// Saving the PDF editor's items: drawn onto an overlay page, which is laid over page 1 of a copy
// of the source written to the destination. The source changes only when it is the destination.

#include <QString>
#include <vector>

#include "app/pages/pdf/editor/editor_item.h"
#include "app/pages/pdf/editor/overlay_item.h"
#include "pdf/pdf_bytes.h"

namespace velmora {

// The editor's items as the save draws them: one overlay item for each record, in the same
// (stacking) order.
std::vector<OverlayItem> overlay_items(const std::vector<EditorItemRecord>& records);

// "{destination without its last extension}.overlay.pdf", beside the destination.
QString overlay_path_for(const QString& destination);

// Writes the overlay file, lays it over page 1 of `source` and writes every page to `destination`
// (which may be `source`) through a temporary file renamed into place, then removes the overlay
// file. Returns an empty text on success. On failure returns the failure text; the destination is
// as it was, and an overlay file already written is kept.
QString save_edited_pdf(const QString& source, const QString& destination,
                        const std::vector<OverlayItem>& items, const OverlayView& view);
// The same over `source` as it was read before (`as_opened`), whatever the file holds now.
QString save_edited_pdf(const QString& source, const PdfBytes& as_opened, const QString& destination,
                        const std::vector<OverlayItem>& items, const OverlayView& view);

}  // namespace velmora
