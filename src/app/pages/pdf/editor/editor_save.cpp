/*
 * Turns the editor's item records into overlay items and saves them. The save paints the items
 * into a side file named after the destination, has FirstPageOverlay lay that file over the first
 * page of the source bytes and write the result, and then deletes the side file. Every failure,
 * thrown or reported, comes back as text, and an empty text means success. The two save_edited_pdf
 * overloads differ only in where the source bytes come from: read from the file now, or held since
 * the document was opened.
 */
#include "app/pages/pdf/editor/editor_save.h"

#include <QFileInfo>
#include <filesystem>
#include <system_error>

#include "app/pages/pdf/editor/overlay_painter.h"
#include "app/ui/text_convert.h"
#include "pdf/first_page_overlay.h"
#include "storage/json_file.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

// The error_code overload does not throw. When either path cannot be checked, for example an
// overlay file that does not exist yet, it returns false, which counts as "not the same file".
bool same_file(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    return fs::equivalent(a, b, ec);
}

// "#rrggbb", or empty for an item without that colour (the save then uses its own default).
QString colour_name(const QColor& colour) {
    return colour.isValid() ? colour.name() : QString();
}

QPointF overlay_point(const Point& p) {
    return QPointF(p.x, p.y);
}

}  // namespace

std::vector<OverlayItem> overlay_items(const std::vector<EditorItemRecord>& records) {
    std::vector<OverlayItem> items;
    for (const EditorItemRecord& record : records) {
        OverlayItem item;
        item.primitive = record.primitive;
        item.extent = QRectF(QPointF(record.extent.left, record.extent.top),
                             QPointF(record.extent.right, record.extent.bottom));
        switch (record.primitive) {
            case Primitive::line:
            case Primitive::rectangle:
            case Primitive::oval:
                // The continue skips push_back, so such a record yields no overlay item at all.
                // The items after it keep their relative order.
                if (record.points.size() < 2) {
                    continue;
                }
                item.first = overlay_point(record.points[0]);
                item.second = overlay_point(record.points[1]);
                item.stroke = colour_name(record.stroke);
                // A line has no inside: only rectangles and ovals are filled.
                if (record.primitive != Primitive::line) {
                    item.fill = colour_name(record.fill);
                }
                item.width = record.width;
                break;
            case Primitive::text:
                item.text = record.text;
                item.fill = colour_name(record.fill);
                // A size of 0 is the editor's default of 12 points.
                item.font_size = record.font_size == 0 ? 12 : record.font_size;
                item.bold = record.bold;
                item.ascent = record.font_ascent;
                break;
            case Primitive::image:
                item.image_path = record.image_path;
                // QR codes are recognised by role, the same test the item layer uses to scale them
                // by nearest neighbour.
                item.sharp_pixels = record.role == ROLE_QRCODE;
                break;
        }
        items.push_back(item);
    }
    return items;
}

QString overlay_path_for(const QString& destination) {
    // Only the last extension is replaced: "out.pdf" becomes "out.overlay.pdf", and "out" also
    // becomes "out.overlay.pdf".
    return qpath(path_of(destination).replace_extension(".overlay.pdf"));
}

QString save_edited_pdf(const QString& source, const QString& destination,
                        const std::vector<OverlayItem>& items, const OverlayView& view) {
    PdfBytes bytes;
    try {
        // A read failure throws. Its message becomes the result, so callers only ever check for an
        // empty text.
        bytes = read_pdf_bytes(path_of(source));
    } catch (const std::exception& e) {
        return qtext(error_text(e));
    }
    return save_edited_pdf(source, bytes, destination, items, view);
}

QString save_edited_pdf(const QString& source, const PdfBytes& as_opened, const QString& destination,
                        const std::vector<OverlayItem>& items, const OverlayView& view) {
    const QString overlay = overlay_path_for(destination);
    const fs::path overlay_path = path_of(overlay);
    // Writing the overlay there would destroy the document being edited.
    if (same_file(overlay_path, path_of(source))) {
        return QStringLiteral("the overlay file %1 would replace the source").arg(overlay);
    }
    try {
        FirstPageOverlay document(as_opened, utf8(source));
        // The overlay is painted at the first page's size, so its drawing lines up with that page
        // when it is laid over it.
        ShownPageSize page = document.first_page_size();
        QString error = paint_overlay(items, view, QSizeF(page.width, page.height), overlay);
        if (!error.isEmpty()) {
            return error;
        }
        // Writing needs the overlay file painted above, so this must stay after paint_overlay
        // succeeds.
        document.write(overlay_path, path_of(destination));
    } catch (const std::exception& e) {
        return qtext(error_text(e));
    }
    // This is reached only after a successful write, so an early return or exception leaves the
    // overlay file on disk. A removal error is ignored so that a leftover file does not turn a
    // finished save into a failure.
    std::error_code ignored;
    fs::remove(overlay_path, ignored);
    return {};
}

}  // namespace velmora
