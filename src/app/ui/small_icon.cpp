/*
 * Finds an icon file in the resource folder and returns a shrunken pixmap. load_small_icon decodes
 * the file, converts it to RGBA8888 and shrinks it with lanczos_resize; when either step fails it
 * falls back to subsampled, which load_subsampled_icon uses directly.
 */
#include "app/ui/small_icon.h"

#include <QImageReader>
#include <algorithm>
#include <cmath>
#include <optional>

#include "app/ui/icon_loader.h"
#include "app/ui/lanczos_resize.h"
#include "app/ui/text_convert.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

std::optional<fs::path> find_icon_file(const fs::path& resources, const std::string& filename) {
    for (const fs::path& candidate : {resources / filename, resources / "velmora" / filename}) {
        std::error_code ec;
        // With the error_code overload, an unreadable path counts as absent instead of throwing.
        if (fs::is_regular_file(candidate, ec)) {
            return candidate;
        }
    }
    return std::nullopt;
}

// The toolkit's loader, reduced by the one factor that brings the width near `width`.
QPixmap subsampled(const fs::path& file, int width) {
    QPixmap plain(qpath(file));
    if (plain.isNull()) {
        return {};
    }
    // Example: a 256-pixel-wide file with width 32 gives k = 8. A file narrower than width gives
    // 0, which is raised to 1, so the file is kept whole.
    int k = std::max(1, plain.width() / width);
    return keep_every_kth_pixel(plain, k, k);
}

}  // namespace

QPixmap load_small_icon(const fs::path& resources, const std::string& filename, int size) {
    std::optional<fs::path> file = find_icon_file(resources, filename);
    if (!file || size < 1) {
        return {};
    }
    QImage decoded = QImageReader(qpath(*file)).read();
    if (!decoded.isNull()) {
        QImage rgba = decoded.convertToFormat(QImage::Format_RGBA8888);
        // Example: a 64x32 image with size 16 gives min(1, 0.25, 0.5) = 0.25, so 16x8. A 12x12
        // image gives 1.0 and is returned unscaled.
        double scale = std::min({1.0, double(size) / rgba.width(), double(size) / rgba.height()});
        if (scale >= 1.0) {
            return QPixmap::fromImage(rgba);
        }
        // The result is rounded and kept at 1 or more, so a very thin image never resizes to zero.
        int w = std::max(1, static_cast<int>(std::lround(rgba.width() * scale)));
        int h = std::max(1, static_cast<int>(std::lround(rgba.height() * scale)));
        QImage resized = lanczos_resize(rgba, w, h);
        if (!resized.isNull()) {
            return QPixmap::fromImage(resized);
        }
    }
    return subsampled(*file, size);
}

QPixmap load_subsampled_icon(const fs::path& resources, const std::string& filename, int width) {
    std::optional<fs::path> file = find_icon_file(resources, filename);
    return file ? subsampled(*file, width) : QPixmap();
}

}  // namespace velmora
