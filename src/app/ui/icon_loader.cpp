/*
 * Loads the logo in two stages for each candidate path. First it decodes the file with
 * QImageReader and resizes it with the Lanczos filter to 128 and 80 pixels. If decoding or
 * resizing fails, it loads the file as a plain pixmap and shrinks only the display copy by
 * subsampling. The first candidate that yields anything wins; when none does, every field stays
 * null.
 */
#include "app/ui/icon_loader.h"

#include <QImageReader>
#include <QString>

#include "app/ui/lanczos_resize.h"
#include "common/path_text.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

QString q_path(const fs::path& path) {
    return QString::fromStdString(path_to_text(path));
}

}  // namespace

QPixmap subsample(const QPixmap& image, int target) {
    if (image.isNull()) {
        return {};
    }
    QImage source = image.toImage();
    // Example: 300x200 with target 80 gives kx=3 and ky=2, so the result is 100x100; whole-number
    // steps can leave it up to nearly twice the target, and an image below the target comes back
    // unchanged.
    int kx = std::max(1, source.width() / target);
    int ky = std::max(1, source.height() / target);
    if (kx == 1 && ky == 1) {
        return image;
    }
    int w = (source.width() + kx - 1) / kx;
    int h = (source.height() + ky - 1) / ky;
    QImage out(w, h, source.format());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            out.setPixel(x, y, source.pixel(x * kx, y * ky));
        }
    }
    return QPixmap::fromImage(out);
}

LoadedLogo load_logo(const fs::path& resources) {
    const fs::path candidates[] = {resources / LOGO_FILE, resources / "velmora" / LOGO_FILE};
    for (const fs::path& candidate : candidates) {
        std::error_code ec;
        // The error_code form makes a missing or unreadable path skip to the next candidate
        // instead of throwing.
        if (!fs::is_regular_file(candidate, ec)) {
            continue;
        }
        QImageReader reader(q_path(candidate));
        QImage decoded = reader.read();
        if (!decoded.isNull()) {
            QImage rgba = decoded.convertToFormat(QImage::Format_RGBA8888);
            QImage icon = lanczos_resize(rgba, 128, 128);
            QImage display = lanczos_resize(rgba, 80, 80);
            if (!icon.isNull() && !display.isNull()) {
                LoadedLogo logo;
                logo.window_icon = icon;
                logo.icon = QPixmap::fromImage(icon);
                logo.display = QPixmap::fromImage(display);
                return logo;
            }
        }
        // The toolkit's own loader, reduced by whole-number subsampling.
        QPixmap plain(q_path(candidate));
        if (!plain.isNull()) {
            LoadedLogo logo;
            logo.icon = plain;
            logo.display = subsample(plain, 80);
            return logo;
        }
    }
    return {};
}

}  // namespace velmora
