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

bool same_file(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    return fs::equivalent(a, b, ec);
}

}  // namespace

QString overlay_path_for(const QString& destination) {
    return qpath(path_of(destination).replace_extension(".overlay.pdf"));
}

QString save_edited_pdf(const QString& source, const QString& destination,
                        const std::vector<OverlayItem>& items, const OverlayView& view) {
    PdfBytes bytes;
    try {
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
        ShownPageSize page = document.first_page_size();
        QString error = paint_overlay(items, view, QSizeF(page.width, page.height), overlay);
        if (!error.isEmpty()) {
            return error;
        }
        document.write(overlay_path, path_of(destination));
    } catch (const std::exception& e) {
        return qtext(error_text(e));
    }
    std::error_code ignored;
    fs::remove(overlay_path, ignored);
    return {};
}

}  // namespace velmora
