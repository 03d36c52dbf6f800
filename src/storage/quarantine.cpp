/*
 * Moves flagged files into the quarantine folder under unique stored names and keeps index.json,
 * an object keyed by stored name, in step with the folder. quarantine_file picks a free name,
 * moves the file, then loads, updates and saves the whole index. restore_from_quarantine moves the
 * file out first and only then drops its entry. quarantine_previous_path answers from the index
 * and falls back to parsing the stored name.
 */
#include "storage/quarantine.h"

#include <algorithm>

#include "common/path_text.h"
#include "common/time_text.h"
#include "platform/file_ops.h"
#include "storage/activity_log.h"
#include "storage/json_file.h"
#include "storage/report_history.h"
#include "storage/storage_init.h"
#include "storage/storage_paths.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

constexpr const char* STORED_SUFFIX = ".quarantined";

Json index_to_json(const QuarantineIndex& index) {
    Json j = Json::object();
    for (const auto& entry : index) {
        Json value = Json::object();
        value["original"] = entry.original;
        value["sha256"] = entry.sha256;
        value["date"] = entry.date;
        // Entries are keyed by stored name, so two entries with the same name collapse into the
        // last one written.
        j[entry.stored_name] = std::move(value);
    }
    return j;
}

QuarantineIndex::iterator find_entry(QuarantineIndex& index, const std::string& stored_name) {
    return std::find_if(index.begin(), index.end(),
                        [&](const QuarantineEntry& e) { return e.stored_name == stored_name; });
}

}  // namespace

QuarantineIndex load_quarantine_index() {
    QuarantineIndex index;
    auto value = read_json_file(storage_paths().QUARANTINE_INDEX);
    if (!value || !value->is_object()) {
        return index;
    }
    for (const auto& [name, entry] : value->items()) {
        // An entry that is not an object names no file to restore.
        if (!entry.is_object()) {
            continue;
        }
        index.push_back(
            {name, json_string(entry, "original"), json_string(entry, "sha256"), json_string(entry, "date")});
    }
    return index;
}

void save_quarantine_index(const QuarantineIndex& index) {
    write_json_file(storage_paths().QUARANTINE_INDEX, index_to_json(index));
}

fs::path quarantine_stored_name(const fs::path& file_name, const std::string& stamp, int n) {
    // With stamp S and n = 2 the prefix is "S-2_"; n = 0 gives "S_", so the first try carries no
    // counter.
    std::string prefix = n > 0 ? stamp + "-" + std::to_string(n) + "_" : stamp + "_";
    fs::path name(prefix);
    name += file_name.native();
    name += STORED_SUFFIX;
    return name;
}

fs::path quarantine_file(const fs::path& path, const std::string& digest) {
    init_storage();
    const fs::path& folder = storage_paths().QUARANTINE;
    fs::path name = path.filename();
    fs::path target;
    // Each pass takes a fresh stamp and raises n. A name already present is skipped, even a
    // dangling link, because symlink_status does not follow it.
    for (int n = 0;; ++n) {
        target = folder / quarantine_stored_name(name, compact_stamp(), n);
        if (fs::exists(fs::symlink_status(target))) {
            continue;
        }
        try {
            move_path(path, target, false);
            break;
        } catch (const fs::filesystem_error& error) {
            // Taken between the test and the move: try the next name.
            if (error.code() != std::errc::file_exists) {
                throw;
            }
        }
    }
    // The index is touched only after the move succeeded. An index save that throws does so after
    // the file has already moved.
    std::string stored = path_to_text(target.filename());
    QuarantineIndex index = load_quarantine_index();
    QuarantineEntry entry{stored, path_to_text(path), digest, local_time_text()};
    // An existing entry under the same stored name is overwritten rather than duplicated.
    if (auto it = find_entry(index, stored); it != index.end()) {
        *it = entry;
    } else {
        index.push_back(entry);
    }
    save_quarantine_index(index);
    log_info("Quarantined " + path_to_text(path) + " as " + stored);
    return target;
}

fs::path quarantine_previous_path(const fs::path& stored_file, const QuarantineIndex& index) {
    std::string stored = path_to_text(stored_file.filename());
    for (const auto& entry : index) {
        // An entry with an empty original is passed over, so the name parsing below decides.
        if (entry.stored_name == stored && !entry.original.empty()) {
            return path_from_text(entry.original);
        }
    }
    std::string name = stored;
    // For "S-1_report.pdf.quarantined" the text after the first underscore is
    // "report.pdf.quarantined", and the suffix cut below leaves "report.pdf". A name with no
    // underscore is kept whole.
    if (auto underscore = name.find('_'); underscore != std::string::npos) {
        name = name.substr(underscore + 1);
    }
    // The size test keeps a bare ".quarantined" from being cut to an empty path.
    if (name.size() > std::string(STORED_SUFFIX).size() && name.ends_with(STORED_SUFFIX)) {
        name.resize(name.size() - std::string(STORED_SUFFIX).size());
    }
    return path_from_text(name);
}

void restore_from_quarantine(const fs::path& stored_file, const fs::path& destination) {
    // The move runs first, so if it throws, the index and the event history stay untouched.
    move_path(stored_file, destination, true);
    QuarantineIndex index = load_quarantine_index();
    // A file with no index entry is still restored; the index is rewritten only when an entry was
    // removed.
    if (auto it = find_entry(index, path_to_text(stored_file.filename())); it != index.end()) {
        index.erase(it);
        save_quarantine_index(index);
    }
    record_security_event(EVENT_RESTORE, path_to_text(destination) + " dipulihkan dari karantina");
}

}  // namespace velmora
