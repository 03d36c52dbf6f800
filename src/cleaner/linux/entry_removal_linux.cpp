#include "cleaner/entry_removal.h"

namespace fs = std::filesystem;

namespace velmora {

bool is_directory_junction(const fs::path&) {
    return false;
}

void remove_entry(const fs::path& path) {
    // unlink on a symbolic link removes the link, whatever it points to.
    fs::remove(path);
}

}  // namespace velmora
