/*
 * Picks a free name in a trash folder and moves a file there, picking again when another program
 * takes the name between the choice and the move.
 */
#include "cleaner/trash.h"

#include "platform/file_ops.h"
#include "platform/system_paths.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

// Another program may take a name between the choice and the move: choose again a few times.
constexpr int MOVE_ATTEMPTS = 20;

// symlink_status does not follow links, so a dangling link still holds its name; a status that
// cannot be read counts as free.
bool taken(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

}  // namespace

fs::path trash_files_folder() {
    return home_dir() / ".local" / "share" / "Trash" / "files";
}

fs::path trash_destination(const fs::path& trash, const fs::path& name) {
    fs::path destination = trash / name;
    if (!taken(destination)) {
        return destination;
    }
    using string_type = fs::path::string_type;
    const string_type text = name.native();
    const std::size_t dot = text.rfind('.');
    // Examples: "report.tar.gz" gives stem "report.tar" and suffix ".gz", then "report.tar
    // (1).gz"; ".profile" (dot at 0) and "name." (dot last) keep no suffix, giving ".profile (1)".
    const bool has_suffix = dot != string_type::npos && dot > 0 && dot + 1 < text.size();
    const string_type stem = has_suffix ? text.substr(0, dot) : text;
    const string_type suffix = has_suffix ? text.substr(dot) : string_type();
    for (unsigned long long n = 1;; ++n) {
        fs::path numbered =
            fs::path(stem).native() + fs::path(" (" + std::to_string(n) + ")").native() + suffix;
        destination = trash / numbered;
        if (!taken(destination)) {
            return destination;
        }
    }
}

bool move_to_trash(const fs::path& path, const fs::path& trash) {
    // Created before any attempt; a failure here throws out of the function.
    fs::create_directories(trash);
    for (int attempt = 0; attempt < MOVE_ATTEMPTS; ++attempt) {
        try {
            move_path(path, trash_destination(trash, path.filename()), false);
            return true;
        } catch (const fs::filesystem_error& error) {
            // Only a name taken meanwhile leads to another choice; any other failure ends with
            // false, as do 20 taken names in a row.
            if (error.code() != std::errc::file_exists) {
                return false;
            }
        }
    }
    return false;
}

}  // namespace velmora
