// windows.h first: the shell header builds on its types.
#include <windows.h>

#include <shellapi.h>

#include "common/path_text.h"
#include "platform/open_default.h"
#include "platform/web_address.h"

namespace velmora {
namespace {

// The shell's `verb` ("open", "explore") on a file, folder or address; `shown` names it in the
// error.
std::string shell_execute(const wchar_t* verb, const std::wstring& target, const std::string& shown) {
    auto code = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, verb, target.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (code > 32) {
        return {};
    }
    return "The system could not open " + shown + " (error " + std::to_string(code) + ")";
}

}  // namespace

std::string open_with_default_app(const std::filesystem::path& path) {
    return shell_execute(L"open", path.native(), file_name_text(path));
}

std::string open_folder(const std::filesystem::path& folder) {
    return shell_execute(L"explore", folder.native(), file_name_text(folder));
}

std::string open_in_default_browser(const std::string& address) {
    std::optional<std::string> web = web_address(address);
    if (!web) {
        return "Only web addresses are opened in the browser: " + address;
    }
    return shell_execute(L"open", utf8_to_wide(*web), *web);
}

}  // namespace velmora
