/*
 * Hands files, folders and addresses to xdg-open as a detached child, and returns the start error
 * text, which is empty once the child has started.
 */
#include "platform/open_default.h"
#include "platform/process.h"

namespace velmora {

std::string open_with_default_app(const std::filesystem::path& path) {
    return start_detached({"xdg-open", path_arg(std::filesystem::absolute(path))});
}

std::string open_folder(const std::filesystem::path& folder) {
    return open_with_default_app(folder);
}

std::string open_in_default_browser(const std::string& address) {
    return start_detached({"xdg-open", address});
}

}  // namespace velmora
