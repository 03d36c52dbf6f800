#pragma once
// QR codes for the PDF editor's inserts, made with libqrencode.

#include <string>
#include <vector>

namespace velmora {

// The modules of a QR code, row by row: `width` x `width` values, true for a dark module.
struct QrCode {
    int width = 0;
    std::vector<bool> modules;
};

// The code for the UTF-8 `text` (8-bit mode, the smallest version, error correction level M).
// Throws std::runtime_error when it cannot be made (an empty or too long text).
QrCode qr_code(const std::string& text);

}  // namespace velmora
