#include "platform/private_temp.h"

namespace fs = std::filesystem;

namespace velmora {

// %TEMP% is already the user's own folder, readable by nobody else.
fs::path private_temp_dir() {
    fs::path folder = fs::temp_directory_path() / L"velmora";
    fs::create_directories(folder);
    return folder;
}

}  // namespace velmora
