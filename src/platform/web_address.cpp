#include "platform/web_address.h"

#include "common/text_util.h"

namespace velmora {

std::optional<std::string> web_address(std::string_view address) {
    std::string lower = to_lower_ascii(address);
    if (lower.starts_with("http://") || lower.starts_with("https://") || lower.starts_with("about:")) {
        return std::string(address);
    }
    if (lower.find("://") != std::string::npos) {
        return std::nullopt;
    }
    // A typed "calc" or "C:\x.exe" would otherwise be run or opened by the shell; as an https
    // address it can only reach the browser.
    return "https://" + std::string(address);
}

}  // namespace velmora
