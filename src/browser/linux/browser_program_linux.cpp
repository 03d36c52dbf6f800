#include "browser/browser_program.h"

namespace velmora {

// The bare name, so a value is always returned.
std::optional<std::string> browser_program(const BrowserInfo& browser) {
    return std::string(browser.linux_program);
}

}  // namespace velmora
