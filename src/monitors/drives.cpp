#include "monitors/drives.h"

#include "common/path_text.h"

namespace fs = std::filesystem;

namespace velmora {

DriveSet removable_drive_roots(std::uint32_t mask,
                               const std::function<unsigned(const std::string& root)>& drive_type) {
    DriveSet drives;
    for (int bit = 0; bit < 26; ++bit) {
        if ((mask & (std::uint32_t{1} << bit)) == 0) {
            continue;
        }
        std::string root{static_cast<char>('A' + bit), ':', '\\'};
        // Fixed disks, network, optical and RAM drives are never offered, nor a USB disk that
        // calls itself fixed.
        if (drive_type(root) == REMOVABLE_DRIVE_TYPE) {
            drives.insert(root);
        }
    }
    return drives;
}

std::vector<fs::path> mount_parents(const std::string& user) {
    if (user.empty()) {
        return {fs::path("/media"), fs::path("/run/media"), fs::path("/media")};
    }
    fs::path name = path_from_text(user);
    return {fs::path("/media") / name, fs::path("/run/media") / name, fs::path("/media")};
}

}  // namespace velmora
