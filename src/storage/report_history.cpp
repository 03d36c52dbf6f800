/*
 * Converts the report history to and from JSON and keeps it in one file. Every change loads the
 * whole file, appends one record and saves it back. to_json keeps only the newest MAX_SCANS scans
 * and MAX_EVENTS events, so the limits apply on save, not on load. Reading is lenient: entries
 * that are not objects are skipped.
 */
#include "storage/report_history.h"

#include "common/time_text.h"
#include "storage/activity_log.h"
#include "storage/storage_paths.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

Json scan_to_json(const ScanEntry& scan) {
    Json flagged = Json::array();
    for (const auto& item : scan.flagged) {
        Json f = Json::object();
        f["path"] = item.path;
        f["status"] = item.status;
        f["sha256"] = item.sha256;
        flagged.push_back(std::move(f));
    }
    Json j = Json::object();
    j["date"] = scan.date;
    j["target"] = scan.target;
    j["files"] = scan.files;
    j["threats"] = scan.threats;
    j["reviews"] = scan.reviews;
    j["result"] = scan.result;
    j["duration"] = scan.duration;
    j["flagged"] = std::move(flagged);
    return j;
}

ScanEntry scan_from_json(const Json& j) {
    ScanEntry scan;
    scan.date = json_string(j, "date");
    scan.target = json_string(j, "target");
    scan.files = json_int(j, "files");
    scan.threats = json_int(j, "threats");
    scan.reviews = json_int(j, "reviews");
    scan.result = json_string(j, "result");
    scan.duration = json_int(j, "duration");
    auto flagged = j.find("flagged");
    // A missing or non-array flagged member gives an empty list, and items inside it that are not
    // objects are dropped.
    if (flagged != j.end() && flagged->is_array()) {
        for (const auto& f : *flagged) {
            if (f.is_object()) {
                scan.flagged.push_back(
                    {json_string(f, "path"), json_string(f, "status"), json_string(f, "sha256")});
            }
        }
    }
    return scan;
}

}  // namespace

Json to_json(const ReportHistory& history) {
    Json scans = Json::array();
    // The lists are oldest first, so the newest entries sit at the end. With 53 scans, first_scan
    // is 3 and indices 3 to 52 are written.
    std::size_t first_scan = history.scans.size() > MAX_SCANS ? history.scans.size() - MAX_SCANS : 0;
    for (std::size_t i = first_scan; i < history.scans.size(); ++i) {
        scans.push_back(scan_to_json(history.scans[i]));
    }
    Json events = Json::array();
    // Events are trimmed the same way: with 205 events, indices 5 through 204 are kept.
    std::size_t first_event = history.events.size() > MAX_EVENTS ? history.events.size() - MAX_EVENTS : 0;
    for (std::size_t i = first_event; i < history.events.size(); ++i) {
        const auto& e = history.events[i];
        Json event = Json::object();
        event["date"] = e.date;
        event["kind"] = e.kind;
        event["detail"] = e.detail;
        events.push_back(std::move(event));
    }
    Json j = Json::object();
    j["scans"] = std::move(scans);
    j["events"] = std::move(events);
    return j;
}

ReportHistory report_history_from_json(const Json& value) {
    ReportHistory history;
    // A top-level value that is not an object yields two empty lists rather than an error.
    if (!value.is_object()) {
        return history;
    }
    auto scans = value.find("scans");
    if (scans != value.end() && scans->is_array()) {
        for (const auto& s : *scans) {
            if (s.is_object()) {
                history.scans.push_back(scan_from_json(s));
            }
        }
    }
    auto events = value.find("events");
    if (events != value.end() && events->is_array()) {
        for (const auto& e : *events) {
            if (e.is_object()) {
                history.events.push_back(
                    {json_string(e, "date"), json_string(e, "kind"), json_string(e, "detail")});
            }
        }
    }
    return history;
}

ReportHistory load_report_history() {
    auto value = read_json_file(storage_paths().REPORT_HISTORY);
    // When the file gives no value, the result is an empty history.
    return value ? report_history_from_json(*value) : ReportHistory{};
}

void save_report_history(const ReportHistory& history) {
    const StoragePaths& p = storage_paths();
    try {
        // The folder is created first so that a save with no data folder yet can still write the
        // file. Any exception from these two steps is only logged.
        fs::create_directories(p.DATA_DIR);
        write_json_file(p.REPORT_HISTORY, to_json(history));
    } catch (const std::exception& error) {
        log_warning("Cannot save report history: " + error_text(error));
    }
}

void record_security_event(const std::string& kind, const std::string& detail) {
    ReportHistory history = load_report_history();
    // The event is stamped with the current local time, not with a time the caller supplies.
    history.events.push_back({local_time_text(), kind, detail});
    save_report_history(history);
}

void append_scan_entry(ScanEntry entry) {
    // The cut keeps the first MAX_FLAGGED items; the threats and reviews counts are left as they
    // were.
    if (entry.flagged.size() > MAX_FLAGGED) {
        entry.flagged.resize(MAX_FLAGGED);
    }
    ReportHistory history = load_report_history();
    history.scans.push_back(std::move(entry));
    save_report_history(history);
}

}  // namespace velmora
