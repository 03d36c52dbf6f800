/*
 * Decides when ClamAV's database needs refreshing, runs freshclam on a worker thread and records
 * the result in signatures.json. start_database_update starts a thread for run_database_update,
 * which runs freshclam, turns its output into an event through record_database_update, asks the
 * private daemon to reload on success, and reports once. Failures at each step become status 1
 * events instead of escaping as exceptions.
 */
#include "scan/database_update.h"
#include "scan/private_clamd.h"

#include <algorithm>
#include <thread>

#include "common/count_text.h"
#include "scan/clamav.h"
#include "storage/activity_log.h"
#include "storage/json_file.h"
#include "storage/storage_init.h"
#include "storage/storage_paths.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

// The members that updated_signatures writes itself; every other member of the previous file is
// copied as it was.
const char* const SIGNATURE_KEYS[] = {"version", "source", "updated", "clamav_sigs", "hashes"};

// Status 1 is a failure, 0 a success.
DatabaseDoneEvent failure(const std::string& message) {
    return DatabaseDoneEvent{1, message};
}

// The file rewritten with the fields of an update; the digest list and any other member stay as
// they were.
Json updated_signatures(const Json& previous, std::int64_t clamav_sigs) {
    Json data = Json::object();
    data["version"] = 3;
    data["source"] = "ClamAV";
    data["updated"] = iso_local_time();
    data["clamav_sigs"] = clamav_sigs;
    auto hashes = previous.find("hashes");
    // A previous file without a hashes member gets an empty list.
    data["hashes"] = hashes != previous.end() ? *hashes : Json::array();
    for (const auto& [key, value] : previous.items()) {
        if (std::find(std::begin(SIGNATURE_KEYS), std::end(SIGNATURE_KEYS), key) ==
            std::end(SIGNATURE_KEYS)) {
            // Only members outside SIGNATURE_KEYS are copied, so old values of the listed keys
            // never replace the new ones.
            data[key] = value;
        }
    }
    return data;
}

}  // namespace

bool database_needs_update(Clock::time_point now) {
    auto data = read_json_file(storage_paths().SIGNATURES);
    // A missing file gives an empty time, which counts as due.
    std::string updated = data ? json_string(*data, "updated") : std::string();
    if (updated.empty()) {
        return true;
    }
    // Due even after a recent update when freshclam exists but the database folder holds no
    // database.
    if (find_freshclam() && !folder_has_clamav_database(clamav_database_dir())) {
        return true;
    }
    Clock::time_point when;
    // A time that cannot be parsed also counts as due.
    if (!parse_iso_local_time(updated, when)) {
        return true;
    }
    // The boundary is included: an update exactly 86400 s before now is due.
    return now - when >= DATABASE_MAX_AGE;
}

std::string freshclam_missing_message() {
#ifdef _WIN32
    const char* hint = "Install ulang Velmora Secure agar engine ClamAV ikut terpasang.";
#else
    const char* hint = "Install ClamAV: sudo apt install clamav-freshclam";
#endif
    return std::string("ClamAV FreshClam tidak ditemukan. ") + hint;
}

DatabaseDoneEvent record_database_update(const std::string& clamav_output,
                                         const std::string& freshclam_error) {
    // The error is checked first, so a freshclam error wins even when there is output.
    if (!freshclam_error.empty()) {
        return failure("FreshClam: " + freshclam_error);
    }
    // Empty output is taken as freshclam missing; this is what the default arguments give.
    if (clamav_output.empty()) {
        return failure(freshclam_missing_message());
    }
    try {
        init_storage();
        const fs::path& file = storage_paths().SIGNATURES;
        auto read = read_json_file(file);
        Json previous = read && read->is_object() ? *read : Json::object();
        std::int64_t count = clamav_signature_count(clamav_output);
        // When no count can be read from the output, the previous clamav_sigs is kept, or 0 when
        // the file had none.
        if (count == 0) {
            count = json_int(previous, "clamav_sigs", 0);
        }
        write_json_file(file, updated_signatures(previous, count));
        return DatabaseDoneEvent{0, "Virus database updated: " + format_count(count) + " ClamAV signatures"};
    } catch (const std::exception& error) {
        // freshclam did its part; only the record failed, and the update still has to end.
        log_warning("Cannot record the virus database update: " + error_text(error));
        return failure("Virus database updated, but signatures.json could not be written: " +
                       error_text(error));
    }
}

void finish_database_update(const Report& report, const std::string& clamav_output,
                            const std::string& freshclam_error) {
    report(record_database_update(clamav_output, freshclam_error));
}

void run_database_update(const Report& report, const std::optional<fs::path>& freshclam,
                         const FreshclamRun& run) {
    DatabaseDoneEvent event;
    try {
        if (!freshclam) {
            // Without freshclam, the default arguments give the "not found" failure.
            event = record_database_update();
        } else {
            FreshclamOutcome outcome =
                run_freshclam(*freshclam, freshclam_command(*freshclam, run.system_database), run.limit);
            event = record_database_update(outcome.output, outcome.error);
        }
    } catch (const std::exception& error) {
        // The catch-all keeps even a non-standard exception from ending the thread without an
        // event.
        event = failure("FreshClam: " + error_text(error));
    } catch (...) {
        event = failure("FreshClam: the update failed unexpectedly");
    }
    if (event.status == 0) {
        // A running daemon of ours would go on with the old signatures.
        PrivateClamd::instance().database_updated();
    }
    // Outside the try: a failing report must not lead to a second event.
    report(std::move(event));
}

void start_database_update(Report report, std::optional<fs::path> freshclam, FreshclamRun run) {
    try {
        // The lambda holds its own copies of report, path and run, which outlive the caller's
        // arguments.
        std::thread([report, freshclam, run] { run_database_update(report, freshclam, run); }).detach();
    } catch (const std::system_error& error) {
        // std::thread throws std::system_error when it cannot start a thread; then no worker runs,
        // so reporting here still gives exactly one event.
        report(failure("FreshClam: " + error_text(error)));
    }
}

}  // namespace velmora
