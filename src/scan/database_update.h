#pragma once
// The update of ClamAV's signature database: when it is due, the run on a worker thread, and the
// recording of its outcome in signatures.json. Every update ends with exactly one DatabaseDoneEvent,
// whatever fails, so the window always learns that it is over.

#include <filesystem>
#include <optional>
#include <string>

#include "common/time_text.h"
#include "common/ui_event.h"
#include "scan/freshclam.h"

namespace velmora {

// An update is due once the last one is a day old.
inline constexpr std::chrono::seconds DATABASE_MAX_AGE{86400};

// True when signatures.json has no usable `updated` time, when freshclam exists but the database
// folder holds no .cld or .cvd file, or when `updated` lies DATABASE_MAX_AGE or more before `now`.
bool database_needs_update(Clock::time_point now = Clock::now());

// "ClamAV FreshClam tidak ditemukan. " followed by this system's installation hint.
std::string freshclam_missing_message();

// The outcome of a run as the event that reports it. With an error text, or without any output,
// the failure (status 1) and signatures.json untouched; otherwise signatures.json is rewritten
// atomically (version 3, source "ClamAV", updated now, clamav_sigs, hashes unchanged) and the
// success names the count. A count of 0 keeps the previous clamav_sigs.
DatabaseDoneEvent record_database_update(const std::string& clamav_output = "",
                                         const std::string& freshclam_error = "");

// Records the outcome and reports it.
void finish_database_update(const Report& report, const std::string& clamav_output = "",
                            const std::string& freshclam_error = "");

// One whole update on the calling thread: without `freshclam` the "not found" failure; otherwise
// the command of this system, run with the time limit, and its outcome recorded. Reports exactly
// one DatabaseDoneEvent.
void run_database_update(const Report& report, const std::optional<std::filesystem::path>& freshclam,
                         const FreshclamRun& run = {});

// run_database_update on a detached worker thread. When no thread can be started, the failure is
// reported from the calling thread.
void start_database_update(Report report, std::optional<std::filesystem::path> freshclam,
                           FreshclamRun run = {});

}  // namespace velmora
