/*
 * Encodes text as QR modules with libqrencode and lays a code out as a square of pixels.
 * qr_picture tries each error correction level, strongest first, keeps the one with the largest
 * whole-pixel modules and centres it. qrencode_loads is a self-check that encodes one character.
 */
#include "pdf/qr_code.h"

#include <qrencode.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>

#include "pdf/library_checks.h"

namespace velmora {

QrCode qr_code(const std::string& text, QrLevel level) {
    if (text.empty()) {
        throw std::runtime_error("a QR code needs a text");
    }
    // QRcode_free releases the code on every path. The level cast relies on QrLevel's order L, M,
    // Q, H matching libqrencode's levels 0 to 3; version 0 asks for the smallest version.
    std::unique_ptr<QRcode, void (*)(QRcode*)> code(
        QRcode_encodeData(static_cast<int>(text.size()), reinterpret_cast<const unsigned char*>(text.data()),
                          0, static_cast<QRecLevel>(static_cast<int>(level))),
        QRcode_free);
    if (!code) {
        // libqrencode reports its reason, such as a text too long for the level, through errno.
        throw std::runtime_error(std::string("the QR code cannot be made: ") + std::strerror(errno));
    }
    QrCode result;
    result.width = code->width;
    result.modules.resize(static_cast<size_t>(code->width) * code->width);
    for (size_t i = 0; i < result.modules.size(); ++i) {
        // The lowest bit of each byte is the module's colour; the others describe its role.
        result.modules[i] = (code->data[i] & 1) != 0;
    }
    return result;
}

QrPicture qr_picture(const std::string& text, int side) {
    constexpr int QUIET_MODULES = 4;
    std::optional<QrCode> best;
    QrPicture picture;
    picture.side = side;
    for (QrLevel level : {QrLevel::H, QrLevel::Q, QrLevel::M, QrLevel::L}) {
        QrCode code;
        try {
            code = qr_code(text, level);
        } catch (const std::runtime_error&) {
            continue;  // too long for this level; a weaker one may hold it
        }
        // Room is left for a four-module quiet zone on each side. With side 300 and a 21-module
        // code, 300 / 29 gives 10 pixels. A strict > keeps the stronger level on a tie.
        int pixels = side / (code.width + 2 * QUIET_MODULES);
        if (pixels > picture.module_pixels) {
            picture.module_pixels = pixels;
            picture.level = level;
            best = std::move(code);
        }
    }
    if (!best) {
        throw std::runtime_error("the text is too long for a QR code of " + std::to_string(side) + " pixels");
    }
    const int p = picture.module_pixels;
    // The same example gives (300 - 210) / 2 = 45, so the code spans pixels 45 to 254.
    const int start = (side - best->width * p) / 2;
    picture.black.assign(static_cast<size_t>(side) * side, false);
    for (int y = 0; y < best->width * p; ++y) {
        for (int x = 0; x < best->width * p; ++x) {
            // Integer division maps each pixel to its module, so every module is exactly p by p
            // pixels.
            picture.black[static_cast<size_t>(start + y) * side + start + x] =
                best->modules[static_cast<size_t>(y / p) * best->width + x / p];
        }
    }
    return picture;
}

bool qrencode_loads() {
    return qr_code("x").width > 0;
}

}  // namespace velmora
