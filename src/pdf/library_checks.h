#pragma once
// Self-checks of the PDF engine's libraries: each really loads and uses its library, and throws
// std::runtime_error when this build has none.

namespace velmora {

// MuPDF: a context created and dropped again.
bool mupdf_loads();

// qpdf: an empty document opened, with its catalog.
bool qpdf_loads();

// libqrencode: a QR code for "x" encoded.
bool qrencode_loads();

}  // namespace velmora
