#pragma once
// JPEG pictures stored in a PDF as they are in their file (DCT data), never decoded and encoded
// again: a photo keeps its size and its quality. The page is drawn with a one-pixel stand-in of a
// key colour where each JPEG goes; the stand-ins are then replaced by the files' bytes.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

struct JpegInfo {
    int width = 0;
    int height = 0;
    int components = 0;  // 1 grey, 3 colour
};

// The size and colour components of a JPEG file's bytes; nothing when they are not an 8-bit JPEG
// of 1 or 3 components (which every PDF reader shows as it is).
std::optional<JpegInfo> jpeg_info(const std::string& bytes);

struct JpegPicture {
    std::array<std::uint8_t, 3> key{};  // the RGB colour of its one-pixel stand-in
    std::string bytes;                  // the whole JPEG file
    JpegInfo info;
};

// Replaces every one-pixel RGB image of the PDF `path` whose colour is a picture's key by that
// picture, and writes the file again in place. Throws std::exception, also when a stand-in is
// missing.
void put_jpeg_pictures(const std::filesystem::path& path, const std::vector<JpegPicture>& pictures);

}  // namespace velmora
