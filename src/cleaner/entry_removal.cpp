/*
 * Keeps one process-wide hook that the platform removal code calls before opening each sub-folder,
 * and turns a caught exception into the text reported for a skipped entry.
 */
#include "cleaner/entry_removal.h"

#include <utility>

namespace fs = std::filesystem;

namespace velmora {
namespace {

// A function-local static, so the setter and the caller share one hook; it stays empty, and calls
// do nothing, until a test sets it.
std::function<void(const fs::path&)>& before_folder_open_hook() {
    static std::function<void(const fs::path&)> hook;
    return hook;
}

}  // namespace

void set_before_folder_open(std::function<void(const fs::path&)> hook) {
    before_folder_open_hook() = std::move(hook);
}

void before_folder_open(const fs::path& folder) {
    if (const auto& hook = before_folder_open_hook()) {
        hook(folder);
    }
}

std::string failure_text(const std::exception& error) {
    // A filesystem_error's what() also carries the path, so only its code's message is kept.
    if (const auto* fs_error = dynamic_cast<const fs::filesystem_error*>(&error)) {
        return fs_error->code().message();
    }
    return error.what();
}

}  // namespace velmora
