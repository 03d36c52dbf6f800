#pragma once
// The quarantine store: flagged files kept in the data folder as "{stamp}_{name}.quarantined", with
// index.json recording where each came from.

#include <filesystem>
#include <string>
#include <vector>

namespace velmora {

struct QuarantineEntry {
    std::string stored_name;  // the key: the stored file's name, as path_to_text gives it
    std::string original;     // the path before the move
    std::string sha256;       // empty when the caller had no digest
    std::string date;
};

// Entries in the order of the file.
using QuarantineIndex = std::vector<QuarantineEntry>;

// A missing, unreadable or invalid index gives an empty one.
QuarantineIndex load_quarantine_index();

// Writes the whole index. Throws std::filesystem::filesystem_error.
void save_quarantine_index(const QuarantineIndex& index);

// "{stamp}_{name}.quarantined", or with n > 0 "{stamp}-{n}_{name}.quarantined".
std::filesystem::path quarantine_stored_name(const std::filesystem::path& file_name, const std::string& stamp,
                                             int n);

// Moves one file into quarantine, records it in the index, logs it and returns the new path.
// Throws std::filesystem::filesystem_error when the move or the index write fails.
std::filesystem::path quarantine_file(const std::filesystem::path& path, const std::string& digest = "");

// Where a stored file came from: the index's `original` when present and non-empty, otherwise the
// part of the stored name after its first underscore without ".quarantined" (a bare file name).
std::filesystem::path quarantine_previous_path(const std::filesystem::path& stored_file,
                                               const QuarantineIndex& index);

// Moves a stored file to `destination` (replacing a file there), drops its index entry and records
// the restore as a security event. Throws std::filesystem::filesystem_error; a failed move keeps
// the file and its entry unchanged.
void restore_from_quarantine(const std::filesystem::path& stored_file,
                             const std::filesystem::path& destination);

}  // namespace velmora
