#include <fstream>
#include <sstream>

#include "platform/file_ops.h"
#include "storage/autostart.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

// The length of the well-formed UTF-8 character at `i`, or 0 when the byte there does not begin one.
std::size_t utf8_length(const std::string& text, std::size_t i) {
    auto byte = [&](std::size_t k) { return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u; };
    auto continuation = [&](std::size_t k, unsigned low = 0x80, unsigned high = 0xBF) {
        return byte(k) >= low && byte(k) <= high;
    };
    unsigned lead = byte(i);
    if (lead < 0x80) {
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        return continuation(i + 1) ? 2 : 0;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        unsigned low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
        return continuation(i + 1, low, high) && continuation(i + 2) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        unsigned low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
        return continuation(i + 1, low, high) && continuation(i + 2) && continuation(i + 3) ? 4 : 0;
    }
    return 0;
}

// The entry's text read as UTF-8 with undecodable bytes left out, so that "Hid\xffden=true" reads
// as "Hidden=true" just as a UTF-8 reader that ignores errors sees it.
std::string decoded_text(const std::string& bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t length = utf8_length(bytes, i);
        if (length == 0) {
            ++i;
            continue;
        }
        text.append(bytes, i, length);
        i += length;
    }
    return text;
}

}  // namespace

bool autostart_enabled(const fs::path& user_entry, const fs::path& system_entry) {
    std::error_code ec;
    if (fs::exists(user_entry, ec)) {
        if (!fs::is_regular_file(user_entry, ec)) {
            return false;
        }
        std::ifstream in(user_entry, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        if (!in || in.bad()) {
            // An entry that cannot be read starts nothing.
            return false;
        }
        return decoded_text(bytes.str()).find("Hidden=true") == std::string::npos;
    }
    return !ec && fs::exists(system_entry, ec) && !ec;
}

bool autostart_enabled() {
    return autostart_enabled(linux_autostart_entry(), SYSTEM_AUTOSTART_ENTRY);
}

void set_autostart(bool enabled, const fs::path& user_entry) {
    fs::create_directories(user_entry.parent_path());
    write_file_atomic(user_entry, autostart_desktop_entry(enabled));
}

void set_autostart(bool enabled) {
    set_autostart(enabled, linux_autostart_entry());
}

}  // namespace velmora
