// windows.h first: the shell header builds on its types.
#include <windows.h>

#include <shellapi.h>

#include "common/path_text.h"
#include "platform/open_default.h"

namespace velmora {
namespace {

// The shell's "open" action on a file, folder or address; `shown` names it in the error.
std::string shell_open(const std::wstring& target, const std::string& shown) {
    auto code = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (code > 32) {
        return {};
    }
    return "The system could not open " + shown + " (error " + std::to_string(code) + ")";
}

}  // namespace

std::string open_with_default_app(const std::filesystem::path& path) {
    return shell_open(path.native(), file_name_text(path));
}

std::string open_in_default_browser(const std::string& address) {
    return shell_open(utf8_to_wide(address), address);
}

}  // namespace velmora
