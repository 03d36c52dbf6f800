#pragma once
// Small icons from the resource folder: the browser buttons' icons and the support page's contact
// icon. A file is looked up in the resource folder, then in its "velmora" subfolder.

#include <QPixmap>
#include <filesystem>
#include <string>

namespace velmora {

// The icon scaled down with Lanczos, keeping its aspect ratio, to fit within size x size (never
// enlarged); when that fails, the toolkit's own loader keeping every k-th pixel in both directions,
// k = max(1, width div size). Null when the file is missing or unreadable.
QPixmap load_small_icon(const std::filesystem::path& resources, const std::string& filename, int size);

// The toolkit's own loader keeping every k-th pixel in both directions, k = max(1, width div
// `width`): an icon about `width` pixels wide. Null when the file is missing or unreadable.
QPixmap load_subsampled_icon(const std::filesystem::path& resources, const std::string& filename, int width);

}  // namespace velmora
