#include "storage/activity_log.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "common/time_text.h"

namespace velmora {
namespace {

std::atomic<bool> logging_enabled{true};
std::once_flag destination_once;
std::mutex log_mutex;
std::FILE* log_stream = nullptr;  // guarded by log_mutex
std::optional<std::filesystem::path> destination;

// Opens the destination for appending; nullptr when it cannot be opened (yet). Called with
// log_mutex held.
std::FILE* open_destination() {
    if (!destination) {
        return nullptr;
    }
#ifdef _WIN32
    return _wfopen(destination->c_str(), L"ab");
#else
    return std::fopen(destination->c_str(), "ab");
#endif
}

// One record is one line: line breaks inside a message (a file name may hold one) are written as
// the two characters \n or \r.
std::string one_line(const std::string& message) {
    std::string out;
    out.reserve(message.size());
    for (char c : message) {
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            out += c;
        }
    }
    return out;
}

void write_record(const char* level, const std::string& message) {
    if (!logging_enabled.load()) {
        return;
    }
    std::string line = log_time_text() + " " + level + " " + one_line(message) + "\n";
    std::lock_guard lock(log_mutex);
    if (!log_stream) {
        // The file could not be opened before (its folder missing or refused for a moment): each
        // record tries again, so one bad moment at start does not lose the rest of the run.
        log_stream = open_destination();
        if (!log_stream) {
            return;
        }
    }
    std::fwrite(line.data(), 1, line.size(), log_stream);
    std::fflush(log_stream);
}

}  // namespace

void log_info(const std::string& message) {
    write_record("INFO", message);
}

void log_warning(const std::string& message) {
    write_record("WARNING", message);
}

void set_log_destination(const std::filesystem::path& file) {
    std::call_once(destination_once, [&] {
        std::lock_guard lock(log_mutex);
        destination = file;
        log_stream = open_destination();
    });
}

std::optional<std::filesystem::path> log_destination() {
    std::lock_guard lock(log_mutex);
    return destination;
}

void apply_activity_log(bool enabled) {
    logging_enabled.store(enabled);
}

}  // namespace velmora
