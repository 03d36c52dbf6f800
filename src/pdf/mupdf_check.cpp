// The MuPDF self-check, in builds that have MuPDF.

extern "C" {
#include <mupdf/fitz.h>
}

#include "pdf/library_checks.h"

namespace velmora {

bool mupdf_loads() {
    fz_context* context = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (!context) {
        return false;
    }
    fz_drop_context(context);
    return true;
}

}  // namespace velmora
