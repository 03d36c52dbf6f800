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

enum class QrLevel { L, M, Q, H };  // error correction: about 7, 15, 25 and 30 % of the code

// The code for the UTF-8 `text` (8-bit mode, the smallest version for the level).
// Throws std::runtime_error when it cannot be made (an empty or too long text).
QrCode qr_code(const std::string& text, QrLevel level = QrLevel::M);

// A QR code as a square picture of `side` x `side` pixels, row by row, true for black. Every module
// is the same whole number of pixels (scaling a code by a fraction makes modules of two widths,
// which readers misjudge), the code is centred and the rest is white, at least the four-module
// quiet zone readers need. Of the error correction levels, those giving the largest modules are
// considered and the strongest of them is taken.
struct QrPicture {
    int side = 0;
    int module_pixels = 0;
    QrLevel level = QrLevel::M;
    std::vector<bool> black;
};

// Throws std::runtime_error when the text is empty or the code cannot fit in `side` pixels.
QrPicture qr_picture(const std::string& text, int side);

}  // namespace velmora
