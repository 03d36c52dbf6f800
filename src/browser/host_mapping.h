#pragma once
// Host names mapped the way browsers map them before they look a name up.

#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// `host` (UTF-8, percent-escapes already decoded) as the ASCII name a browser looks up, in lower
// case: UTS-46 non-transitional processing, so fullwidth letters and full stops, ignored code
// points (soft hyphen, zero-width space, variation selectors) and compatibility letters become the
// name they stand for, and other letters their "xn--" form. Nothing when the mapping refuses the
// name (invalid UTF-8, a disallowed code point), which a browser refuses to open as well.
std::optional<std::string> browser_host_name(std::string_view host);

}  // namespace velmora
