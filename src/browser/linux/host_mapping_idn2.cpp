// UTS-46 through libidn2, which keeps to the Unicode tables of the system.

#include <idn2.h>

#include <cstdlib>
#include <memory>

#include "browser/host_mapping.h"
#include "common/text_util.h"

namespace velmora {

std::optional<std::string> browser_host_name(std::string_view host) {
    std::string text(host);
    // An embedded NUL would cut the C string short, so the mapping would see only part of the
    // host.
    if (text.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    char* mapped = nullptr;
    int rc = idn2_lookup_u8(reinterpret_cast<const uint8_t*>(text.c_str()),
                            reinterpret_cast<uint8_t**>(&mapped), IDN2_NONTRANSITIONAL);
    // Takes ownership of the library's buffer so that it is freed on every return, the failing
    // ones included.
    std::unique_ptr<char, decltype(&std::free)> owned(mapped, &std::free);
    if (rc != IDN2_OK || mapped == nullptr) {
        return std::nullopt;
    }
    // Lower case, so blocked-list comparisons match the ASCII path.
    return to_lower_ascii(mapped);
}

}  // namespace velmora
