#pragma once
// report_history.json: the last 50 scans and the last 200 security events, oldest first.

#include <cstdint>
#include <string>
#include <vector>

#include "storage/json_file.h"

namespace velmora {

inline constexpr std::size_t MAX_SCANS = 50;
inline constexpr std::size_t MAX_EVENTS = 200;
inline constexpr std::size_t MAX_FLAGGED = 200;

struct FlaggedItem {
    std::string path;    // as path_to_text gives it
    std::string status;  // THREAT or REVIEW
    std::string sha256;  // empty when the file did not hold one
};

struct ScanEntry {
    std::string date;
    std::string target;
    std::int64_t files = 0;
    std::int64_t threats = 0;
    std::int64_t reviews = 0;
    std::string result;  // "Completed" or "Stopped"
    std::int64_t duration = 0;
    std::vector<FlaggedItem> flagged;
};

struct SecurityEvent {
    std::string date;
    std::string kind;
    std::string detail;
};

struct ReportHistory {
    std::vector<ScanEntry> scans;
    std::vector<SecurityEvent> events;
};

// The five kinds of security events.
inline constexpr const char* EVENT_QUARANTINE = "Karantina";
inline constexpr const char* EVENT_RESTORE = "Pemulihan";
inline constexpr const char* EVENT_RANSOMWARE = "Ransomware";
inline constexpr const char* EVENT_REALTIME = "Real-time";
inline constexpr const char* EVENT_USB = "USB";

// The stored history; a missing, unreadable or invalid file gives two empty lists. Entries that are
// not objects are left out; members of the wrong type read as empty.
ReportHistory load_report_history();

// Keeps the newest 50 scans and 200 events and writes the file. A failure is logged as a WARNING.
void save_report_history(const ReportHistory& history);

// Appends one event stamped now and saves.
void record_security_event(const std::string& kind, const std::string& detail);

// Appends one scan entry and saves (the flagged list is cut to its first 200 items).
void append_scan_entry(ScanEntry entry);

Json to_json(const ReportHistory& history);
ReportHistory report_history_from_json(const Json& value);

}  // namespace velmora
