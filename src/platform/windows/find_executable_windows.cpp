/*
 * Locates a program the way the Windows command search does. A name with a folder part is checked
 * only at that place, while a bare name is tried in each PATH folder in turn. In each place the
 * name counts as found when it already ends in a PATHEXT extension and is a file, or else when
 * adding the extensions one by one, in PATHEXT order, gives a file.
 */
#include <windows.h>

#include <vector>

#include "common/path_text.h"
#include "common/text_util.h"
#include "platform/find_executable.h"
#include "platform/system_paths.h"

namespace velmora {
namespace {

bool is_file(const std::filesystem::path& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    std::size_t begin = 0;
    // The loop runs once past the last separator so the final piece is kept, and empty pieces are
    // dropped, so ";.EXE;;" gives just ".EXE".
    while (begin <= text.size()) {
        std::size_t end = text.find(sep, begin);
        if (end == std::string::npos) {
            end = text.size();
        }
        if (end > begin) {
            parts.push_back(text.substr(begin, end - begin));
        }
        begin = end + 1;
    }
    return parts;
}

// The name itself when it already carries one of the extensions, else the name with each in turn.
std::optional<std::filesystem::path> with_extensions(const std::filesystem::path& base,
                                                     const std::vector<std::string>& extensions) {
    std::string name = path_to_text(base.filename());
    for (const auto& ext : extensions) {
        // A name ending in an extension is checked as it stands first, so "tool.exe" is not turned
        // into "tool.exe.EXE" when it exists.
        if (ends_with_ci(name, ext) && is_file(base)) {
            return base;
        }
    }
    for (const auto& ext : extensions) {
        std::filesystem::path candidate = base;
        candidate += utf8_to_wide(ext);
        if (is_file(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> find_executable(const std::string& name) {
    if (name.empty()) {
        return std::nullopt;
    }
    // The four common extensions are used only when PATHEXT is unset; a set but empty PATHEXT
    // gives no extensions, and then nothing is ever found.
    std::vector<std::string> extensions = split(env_value("PATHEXT").value_or(".COM;.EXE;.BAT;.CMD"), ';');
    std::filesystem::path given = path_from_text(name);
    if (given.has_parent_path()) {
        return with_extensions(given, extensions);
    }
    for (const auto& folder : split(env_value("PATH").value_or(""), ';')) {
        std::string trimmed = folder;
        // A quoted PATH entry such as "C:\My Tools" with its quotes is unwrapped before the name
        // is joined to it.
        if (trimmed.size() >= 2 && trimmed.front() == '"' && trimmed.back() == '"') {
            trimmed = trimmed.substr(1, trimmed.size() - 2);
        }
        if (auto found = with_extensions(path_from_text(trimmed) / given, extensions)) {
            return found;
        }
    }
    return std::nullopt;
}

}  // namespace velmora
