// The secure browser's host rule: any address gives a host or none, a host is in lower case, and
// a blocked domain stays blocked whatever is put around it.

#include <cctype>
#include <cstdlib>

#include "browser/url_host.h"
#include "fuzz_input.h"

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view url = fuzz::as_text(data, size);
    auto host = url_host(url);
    if (host) {
        for (char c : *host) {
            if (std::isupper(static_cast<unsigned char>(c))) {
                std::abort();
            }
        }
        is_blocked_host(*host);
    }
    // A sub-domain of a blocked domain is blocked, with or without the root's full stop.
    if (!BLOCKED_DOMAINS.empty()) {
        std::string sub(url.substr(0, std::min<std::size_t>(url.size(), 20)));
        std::string name;
        for (char c : sub) {
            if (std::isalnum(static_cast<unsigned char>(c))) {
                name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
        }
        std::string blocked(BLOCKED_DOMAINS[size % BLOCKED_DOMAINS.size()]);
        std::string candidate = name.empty() ? blocked : name + "." + blocked;
        if (!is_blocked_host(candidate) || !is_blocked_host(candidate + ".")) {
            std::abort();
        }
    }
    return 0;
}
