#pragma once
// The activity log: "velmora.log" in the data folder, one record per line,
// "2025-01-31 14:05:09,123 INFO message".

#include <filesystem>
#include <optional>
#include <string>

namespace velmora {

void log_info(const std::string& message);
void log_warning(const std::string& message);

// Directs the log to `file` (append mode). Only the first call in a process takes effect; records
// logged before it are dropped. When the file cannot be opened, each later record tries again.
void set_log_destination(const std::filesystem::path& file);

// The file the log writes to, once a destination was set.
std::optional<std::filesystem::path> log_destination();

// Off: every record is dropped from then on (nothing is buffered); on: records are written again.
void apply_activity_log(bool enabled);

}  // namespace velmora
