#pragma once
// The Support page: the product, its features and how to reach the maker.

#include <QPointer>
#include <filesystem>

#include "app/ui/page.h"

class QPushButton;

namespace velmora {

class SupportPage : public Page {
  public:
    explicit SupportPage(Shell& shell);

    void show() override;  // show_support

    // Where the contact icon is looked up (the program's resource folder).
    std::filesystem::path resources;

    // ---- widgets, while the page is shown
    QPointer<QPushButton> contact_button;
    QPointer<QPushButton> website_link;
};

}  // namespace velmora
