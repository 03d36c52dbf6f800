// The system's own IDNA conversion (IdnToAscii of normaliz.dll), which maps compatibility forms,
// the ideographic and fullwidth full stops and the code points that are mapped to nothing.

#include <windows.h>

#include <winnls.h>

#include "browser/host_mapping.h"
#include "common/path_text.h"
#include "common/text_util.h"
#include "common/utf8.h"

namespace velmora {

std::optional<std::string> browser_host_name(std::string_view host) {
    if (host.empty()) {
        return std::string();
    }
    if (!is_utf8(host) || host.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    std::wstring wide = utf8_to_wide(host);
    int length = IdnToAscii(IDN_ALLOW_UNASSIGNED, wide.c_str(), static_cast<int>(wide.size()), nullptr, 0);
    if (length <= 0) {
        return std::nullopt;
    }
    std::wstring mapped(static_cast<std::size_t>(length), L'\0');
    length =
        IdnToAscii(IDN_ALLOW_UNASSIGNED, wide.c_str(), static_cast<int>(wide.size()), mapped.data(), length);
    if (length <= 0) {
        return std::nullopt;
    }
    mapped.resize(static_cast<std::size_t>(length));
    return to_lower_ascii(wide_to_utf8(mapped));
}

}  // namespace velmora
