#pragma once
// The PDF Tools page: compress, merge and the editor's entry.

#include "app/window/page.h"

namespace velmora {

class PdfPage : public Page {
  public:
    explicit PdfPage(VelmoraSecure& window);

    void show() override;
};

}  // namespace velmora
