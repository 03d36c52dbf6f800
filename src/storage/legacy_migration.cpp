/*
 * Moves data from the two earlier data folders under DATA_ROOT into DATA_DIR. Each legacy folder's
 * entries are listed first and then merged one by one through _merge_into. That function recurses
 * into folders found on both sides and otherwise moves the entry, keeping the newer of two files.
 * An entry that fails stays for a later start, so the legacy folder's removal fails quietly while
 * it still holds anything. Finally, adopt_old_logs moves an old log into place when the current
 * one is missing or empty.
 */
#include "storage/legacy_migration.h"

#include <vector>

#include "platform/file_ops.h"
#include "storage/storage_paths.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

// Links are merged as themselves, never followed into the folder they name.
bool is_real_directory(const fs::path& path) {
    std::error_code ec;
    // symlink_status describes the link itself, so a link to a folder is not a directory here and
    // is moved as a link.
    return fs::is_directory(fs::symlink_status(path, ec));
}

bool exists_nofollow(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

bool missing_or_empty(const fs::path& path) {
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        return true;
    }
    // A size that cannot be read sets ec and counts as not empty, so such a current log is never
    // replaced.
    return fs::file_size(path, ec) == 0 && !ec;
}

void adopt_old_logs(const fs::path& data_dir) {
    fs::path current = data_dir / "velmora.log";
    // The first old log found fills a missing or empty current log. After that the current log is
    // non-empty, so a later old log is removed only when it is empty itself and otherwise stays.
    for (const char* old_name : {"corvix.log", "zolmi_secure.log"}) {
        fs::path old_log = data_dir / old_name;
        std::error_code ec;
        if (!fs::exists(old_log, ec)) {
            continue;
        }
        if (missing_or_empty(current)) {
            fs::rename(old_log, current, ec);
        } else if (fs::file_size(old_log, ec) == 0 && !ec) {
            fs::remove(old_log, ec);
        }
    }
}

}  // namespace

void _merge_into(const fs::path& source, const fs::path& target) {
    if (is_real_directory(source) && is_real_directory(target)) {
        std::vector<fs::path> entries;
        // All entries are listed before any is moved, so moving them out does not disturb the
        // iteration over the same folder.
        for (const auto& entry : fs::directory_iterator(source)) {
            entries.push_back(entry.path());
        }
        for (const auto& entry : entries) {
            _merge_into(entry, target / entry.filename());
        }
        // Reached only when every entry was merged without throwing, so the source folder is empty
        // by now; a failure to remove it throws.
        fs::remove(source);
        return;
    }
    if (exists_nofollow(target)) {
        // A folder meeting a file of the same name is not merged: neither side is deleted.
        if (is_real_directory(source) || is_real_directory(target)) {
            throw fs::filesystem_error("cannot merge a folder with a file", source, target,
                                       std::make_error_code(std::errc::is_a_directory));
        }
        // A tie keeps the target: when the source is not newer, the source is deleted.
        if (fs::last_write_time(source) <= fs::last_write_time(target)) {
            fs::remove(source);
            return;
        }
        fs::remove(target);
    }
    fs::create_directories(target.parent_path());
    move_path(source, target, false);
}

void migrate_legacy_data() {
    const StoragePaths& p = storage_paths();
#ifdef _WIN32
    const char* first = "Corvix";
#else
    const char* first = "corvix";
#endif
    for (const char* legacy_name : {first, "zolmi_secure"}) {
        fs::path legacy = p.DATA_ROOT / legacy_name;
        if (!is_real_directory(legacy)) {
            continue;
        }
        std::vector<fs::path> entries;
        std::error_code ec;
        // The error_code form ends the listing quietly on an error, so an unreadable folder just
        // yields fewer entries.
        for (fs::directory_iterator it(legacy, ec), end; !ec && it != end; it.increment(ec)) {
            entries.push_back(it->path());
        }
        for (const auto& entry : entries) {
            try {
                _merge_into(entry, p.DATA_DIR / entry.filename());
            } catch (const std::exception&) {
                // Locked or in the way: it stays and moves on a later start.
            }
        }
        fs::remove(legacy, ec);
    }
    adopt_old_logs(p.DATA_DIR);
}

}  // namespace velmora
