#include "pdf/pdf_library.h"

namespace velmora {

PdfLibrary pdf_library_description() {
#ifdef _WIN32
    return {"qpdf", "winget install QPDF.QPDF"};
#else
    return {"qpdf", "sudo apt install libqpdf29"};
#endif
}

// velmora_pdf is built only where qpdf is linked in, so the library is always there.
std::optional<PdfLibrary> _pdf_library() {
    return pdf_library_description();
}

}  // namespace velmora
