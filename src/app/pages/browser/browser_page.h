#pragma once
// The Secure Browser page: private windows with the domain block.

#include "app/window/page.h"

namespace velmora {

class BrowserPage : public Page {
  public:
    explicit BrowserPage(VelmoraSecure& window);

    void show() override;
};

}  // namespace velmora
