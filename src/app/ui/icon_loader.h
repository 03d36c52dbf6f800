#pragma once
// The logo: found in the resource folder (or its "velmora" subfolder), resized with our Lanczos
// filter for the window icon (128x128) and the rail and exit dialog (80x80).

#include <QImage>
#include <QPixmap>
#include <filesystem>

namespace velmora {

inline constexpr const char* LOGO_FILE = "velmora-tech-logo.png";

struct LoadedLogo {
    QPixmap display;     // 80x80, or null when no logo could be loaded
    QImage window_icon;  // 128x128 when the Lanczos path succeeded, else null
    QPixmap icon;        // what becomes the window icon (null: keep the toolkit's default)
};

// Tries `resources`/velmora-tech-logo.png, then `resources`/velmora/velmora-tech-logo.png.
LoadedLogo load_logo(const std::filesystem::path& resources);

// The image reduced by keeping every k-th pixel, k = max(1, size div target) per direction.
QPixmap subsample(const QPixmap& image, int target);

}  // namespace velmora
