/*
 * Reads and writes the Linux autostart state. A user desktop entry in the home folder overrides
 * the system-wide one. Setting autostart always writes a complete user entry, carrying Hidden=true
 * to switch it off, instead of deleting it.
 */
#include <fstream>
#include <sstream>

#include "common/utf8.h"
#include "platform/file_ops.h"
#include "storage/autostart.h"

namespace fs = std::filesystem;

namespace velmora {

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
        // "Hidden=true" anywhere in the text counts as off, not only as a line of its own.
        return utf8_without_invalid_bytes(bytes.str()).find("Hidden=true") == std::string::npos;
    }
    // Without a user entry, the system-wide entry decides; an error from either existence check
    // counts as off.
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
