#include "pdf/qr_code.h"

#include <qrencode.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "pdf/library_checks.h"

namespace velmora {

QrCode qr_code(const std::string& text) {
    if (text.empty()) {
        throw std::runtime_error("a QR code needs a text");
    }
    std::unique_ptr<QRcode, void (*)(QRcode*)> code(
        QRcode_encodeData(static_cast<int>(text.size()), reinterpret_cast<const unsigned char*>(text.data()),
                          0, QR_ECLEVEL_M),
        QRcode_free);
    if (!code) {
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

bool qrencode_loads() {
    return qr_code("x").width > 0;
}

}  // namespace velmora
