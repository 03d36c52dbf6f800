#pragma once
// The Secure Browser page: private windows with the domain block.

#include <QPointer>
#include <filesystem>
#include <string>

#include "app/ui/page.h"
#include "browser/browser_commands.h"

class QLineEdit;

namespace velmora {

class BrowserPage : public Page {
  public:
    explicit BrowserPage(Shell& shell);

    void show() override;  // show_secure_browser

    // Opens `url` in `browser`'s private mode (or the default browser) and shows what the user
    // must know: a blocked domain, a browser that is not installed.
    void launch_private(BrowserKey browser, const std::string& url = "about:blank");

    // Where the browser icons are looked up (the program's resource folder).
    std::filesystem::path resources;

    // ---- widgets, while the page is shown
    QPointer<QLineEdit> url_entry;
};

}  // namespace velmora
