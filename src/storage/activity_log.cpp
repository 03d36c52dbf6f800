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
        return;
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
#ifdef _WIN32
        std::FILE* stream = _wfopen(file.c_str(), L"ab");
#else
        std::FILE* stream = std::fopen(file.c_str(), "ab");
#endif
        std::lock_guard lock(log_mutex);
        log_stream = stream;
        destination = file;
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
