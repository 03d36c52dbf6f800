// windows.h first: the shell header builds on its types.
#include <windows.h>

#include <shellapi.h>

#include "common/path_text.h"
#include "platform/open_default.h"

namespace velmora {

std::string open_with_default_app(const std::filesystem::path& path) {
    auto code = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (code > 32) {
        return {};
    }
    return "The system could not open " + file_name_text(path) + " (error " + std::to_string(code) + ")";
}

}  // namespace velmora
