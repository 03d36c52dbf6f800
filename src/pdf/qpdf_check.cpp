// The qpdf self-check.

#include "pdf/library_checks.h"
#include "pdf/qpdf_document.h"

namespace velmora {

bool qpdf_loads() {
    auto pdf = new_empty_pdf();
    return pdf->getRoot().isDictionary();
}

}  // namespace velmora
