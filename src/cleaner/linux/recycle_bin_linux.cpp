// Linux has no Recycle Bin category; copies go to the freedesktop trash.

#include "cleaner/cleaner.h"
#include "cleaner/trash.h"

namespace fs = std::filesystem;

namespace velmora {

std::uint64_t Cleaner::_recycle_bin_size() {
    return 0;
}

bool Cleaner::_empty_recycle_bin() {
    return false;
}

bool Cleaner::move_to_recycle_bin(const fs::path& path) {
    // Only the files folder is written; the trash's info folder gets no record.
    return move_to_trash(path, trash_files_folder());
}

}  // namespace velmora
