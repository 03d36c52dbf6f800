#pragma once
// The overlay page: the editor's items drawn with Qt's PDF writer onto one page of the size of the
// document's page 1, mapped from page-view pixels to PDF points.

#include <QSizeF>
#include <QString>
#include <vector>

#include "app/pages/pdf/editor/overlay_item.h"

namespace velmora {

// Points per page-view pixel: the page width over the shown image's width (at least 1 pixel).
double overlay_scale(double page_width_points, double page_image_width);

// Writes the one-page overlay of `page_points` to `path`, items in the given order (oldest first,
// drawn below later ones). Texts use Helvetica (bold when asked) and fall back to DejaVu Sans, which
// is embedded, for characters Helvetica lacks. A JPEG picture that needs no turning is stored as
// its file's own bytes; other pictures losslessly. Returns an empty text, or why it failed (a picture
// that cannot be read, an unwritable path).
QString paint_overlay(const std::vector<OverlayItem>& items, const OverlayView& view, QSizeF page_points,
                      const QString& path);

}  // namespace velmora
