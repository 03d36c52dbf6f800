/*
 * Tells whether a file is a OneDrive placeholder whose content lives only in the cloud, without
 * reading that content. On Windows, paths are brought into one text form, roots are gathered from
 * the environment and the home folder, and a file under a root is judged by its attribute bits. On
 * other systems the roots stay empty, so onedrive_online_only answers false there.
 */
#include "scan/onedrive.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include "common/path_text.h"

namespace fs = std::filesystem;

namespace velmora {

std::string normalize_onedrive_path(const fs::path& path) {
#ifdef _WIN32
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    std::wstring text = (ec ? path : absolute).lexically_normal().native();
    for (auto& c : text) {
        if (c == L'/') {
            c = L'\\';
        }
    }
    while (text.size() > 3 && text.back() == L'\\') {
        text.pop_back();
    }
    if (!text.empty()) {
        // Lowered in place so that comparisons ignore case, as Windows paths do.
        CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    }
    return wide_to_utf8(text);
#else
    return path_to_text(path);
#endif
}

std::set<std::string> compute_onedrive_roots([[maybe_unused]] const EnvLookup& env,
                                             [[maybe_unused]] const fs::path& home) {
    std::set<std::string> roots;
#ifdef _WIN32
    for (const char* name : {"OneDrive", "OneDriveConsumer", "OneDriveCommercial"}) {
        if (auto value = env(name); value && !value->empty()) {
            roots.insert(normalize_onedrive_path(path_from_text(*value)));
        }
    }
    // Added even when that folder does not exist; a duplicate of a root from the environment
    // merges in the set.
    roots.insert(normalize_onedrive_path(home / L"OneDrive"));
    std::error_code ec;
    for (fs::directory_iterator it(home, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code type_ec;
        // The name test is case-sensitive, and an entry whose type cannot be read counts as not a
        // folder. An error while listing ends the listing with what was found so far.
        if (it->is_directory(type_ec) && it->path().filename().native().starts_with(L"OneDrive")) {
            roots.insert(normalize_onedrive_path(it->path()));
        }
    }
#endif
    return roots;
}

std::optional<std::uint32_t> read_file_attributes([[maybe_unused]] const fs::path& path) {
#ifdef _WIN32
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(attributes);
#else
    return std::nullopt;
#endif
}

bool onedrive_online_only(const fs::path& path, const std::set<std::string>& roots,
                          const AttributeReader& attributes) {
    if (roots.empty()) {
        return false;
    }
    std::string normalized = normalize_onedrive_path(path);
    bool under_root = false;
    for (const auto& root : roots) {
        if (normalized == root || (normalized.size() > root.size() && normalized.starts_with(root) &&
                                   (normalized[root.size()] == '\\' || root.ends_with("\\")))) {
            under_root = true;
            break;
        }
    }
    if (!under_root) {
        return false;
    }
    auto bits = attributes(path);
    // Attributes that cannot be read count as content that is present.
    if (!bits) {
        return false;
    }
    return (*bits & (ATTRIBUTE_OFFLINE | ATTRIBUTE_RECALL_ON_OPEN | ATTRIBUTE_RECALL_ON_DATA_ACCESS)) != 0;
}

}  // namespace velmora
