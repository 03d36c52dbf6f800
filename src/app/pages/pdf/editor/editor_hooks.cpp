// The toolbar's "▧" (a picture), "✎" (the signature and QR code menu) and "⇩" (save) call these.
// They do nothing yet: the picture inserts make their image item with place_image(), and the save
// reads item_records(), page_origin and page_image_width(). Their own files replace this one.

#include "app/pages/pdf/editor/pdf_editor.h"

namespace velmora {

void PdfEditor::add_image(const QString&, const QString&, const QString&) {}

void PdfEditor::signature_menu() {}

void PdfEditor::save_editor() {}

}  // namespace velmora
