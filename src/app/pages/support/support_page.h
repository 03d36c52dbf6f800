#pragma once
// The Support page: the product, its features and how to reach the maker.

#include "app/window/page.h"

namespace velmora {

class SupportPage : public Page {
  public:
    explicit SupportPage(VelmoraSecure& window);

    void show() override;
};

}  // namespace velmora
