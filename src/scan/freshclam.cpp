#include "scan/freshclam.h"

#include <limits>
#include <map>

#include "common/path_text.h"
#include "common/text_util.h"
#include "common/time_text.h"
#include "platform/file_ops.h"
#include "platform/process.h"
#include "scan/clamav.h"
#include "storage/storage_init.h"
#include "storage/storage_paths.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

// freshclam reads forward slashes on every system.
std::string forward_slash_text(const fs::path& path) {
#ifdef _WIN32
    return wide_to_utf8(path.generic_wstring());
#else
    return path_to_text(path);
#endif
}

// Copies one database file under a temporary name first, so that a scan reading the folder never
// meets a half-copied database.
void copy_database_file(const fs::path& from, const fs::path& to) {
    fs::path partial = to;
    partial += ".part";
    try {
        fs::copy_file(from, partial, fs::copy_options::overwrite_existing);
        fs::last_write_time(partial, fs::last_write_time(from));
        fs::rename(partial, to);
    } catch (const fs::filesystem_error&) {
        std::error_code ec;
        fs::remove(partial, ec);
        throw;
    }
}

bool is_word_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
    return a > std::numeric_limits<std::int64_t>::max() - b ? std::numeric_limits<std::int64_t>::max()
                                                            : a + b;
}

// The decimal number at the front of `digits` (all digits), saturated.
std::int64_t digits_value(std::string_view digits) {
    std::int64_t value = 0;
    for (char c : digits) {
        int d = c - '0';
        if (value > (std::numeric_limits<std::int64_t>::max() - d) / 10) {
            return std::numeric_limits<std::int64_t>::max();
        }
        value = value * 10 + d;
    }
    return value;
}

}  // namespace

std::optional<fs::path> find_freshclam() {
    return find_clamav_tool("freshclam");
}

fs::path seed_linux_clamav_database(const fs::path& system_database) {
    fs::path folder = clamav_database_dir();
    std::error_code ec;
    if (!fs::is_directory(system_database, ec) || folder_has_clamav_database(folder)) {
        return folder;
    }
    for (fs::directory_iterator it(system_database, ec), end; !ec && it != end; it.increment(ec)) {
        fs::path extension = it->path().extension();
        if (extension != ".cvd" && extension != ".cld" && extension != ".dat") {
            continue;
        }
        std::error_code type_ec;
        if (!it->is_regular_file(type_ec)) {
            continue;
        }
        try {
            copy_database_file(it->path(), folder / it->path().filename());
        } catch (const fs::filesystem_error&) {
            // freshclam downloads what could not be copied.
        }
    }
    return folder;
}

std::string freshclam_config_text(const fs::path& database_dir, const fs::path& log_file,
                                  const std::string& mirror) {
    return "DatabaseDirectory " + forward_slash_text(database_dir) + "\n" + "UpdateLogFile " +
           forward_slash_text(log_file) + "\n" + "DatabaseMirror " + mirror + "\n" + "Checks 1\n";
}

fs::path windows_freshclam_config() {
    init_storage();
    const StoragePaths& p = storage_paths();
    fs::path config = p.DATA_DIR / "freshclam.conf";
    write_file_atomic(config, freshclam_config_text(fs::absolute(clamav_database_dir()),
                                                    fs::absolute(p.DATA_DIR / "freshclam.log")));
    return config;
}

std::vector<std::string> windows_freshclam_command(const fs::path& freshclam, const fs::path& config) {
    return {path_arg(fs::absolute(freshclam)), "--config-file=" + path_arg(fs::absolute(config))};
}

std::vector<std::string> linux_freshclam_command(const fs::path& freshclam, const fs::path& database_dir) {
    fs::path folder = fs::absolute(database_dir);
    // Absolute, since the run starts in freshclam's folder: a relative PATH entry would not hold there.
    return {path_arg(fs::absolute(freshclam)), "--datadir=" + path_arg(folder),
            "--log=" + path_arg(folder / "freshclam.log")};
}

std::vector<std::string> freshclam_command(const fs::path& freshclam, const fs::path& system_database) {
#ifdef _WIN32
    (void)system_database;
    return windows_freshclam_command(freshclam, windows_freshclam_config());
#else
    return linux_freshclam_command(freshclam, seed_linux_clamav_database(system_database));
#endif
}

FreshclamOutcome run_freshclam(const fs::path& freshclam, const std::vector<std::string>& command,
                               std::chrono::milliseconds limit) {
    ProcessOptions options;
    options.argv = command;
    options.working_dir = fs::absolute(freshclam).parent_path();
    options.timeout = limit;
    ProcessResult result = run_process(options);

    FreshclamOutcome outcome;
    if (!result.started) {
        outcome.error = result.error.empty() ? "freshclam could not be started" : result.error;
        return outcome;
    }
    if (result.timed_out) {
        outcome.error = "freshclam did not finish within " + seconds_text(limit) + " seconds and was stopped";
        return outcome;
    }
    std::string combined = result.out + result.err;
    if (result.exit_code == 0) {
        outcome.output = std::move(combined);
        return outcome;
    }
    std::string last_error;
    std::size_t begin = 0;
    while (begin < combined.size()) {
        std::size_t end = combined.find('\n', begin);
        if (end == std::string::npos) {
            end = combined.size();
        }
        std::string_view line(combined.data() + begin, end - begin);
        if (line.find("ERROR") != std::string_view::npos) {
            last_error = trim(line);
        }
        begin = end + 1;
    }
    outcome.error = last_error.empty() ? "exit code " + std::to_string(result.exit_code) : last_error;
    return outcome;
}

std::int64_t clamav_signature_count(std::string_view output) {
    // A hand-written form of the pattern (\w+)\.c[lv]d\b[^\n]*?sigs: (\d+), searched like a regular
    // expression (leftmost match, then on from its end), without the recursion of std::regex that a
    // long line could overflow. A match never crosses a line break.
    const std::size_t n = output.size();
    const std::size_t none = std::string_view::npos;

    // The first "sigs: " followed by a digit at or after `from`. Searches only start beyond the last
    // answer, so the whole text is read about once however many database names it holds.
    std::size_t cached_from = none, cached_at = none;
    auto next_sigs = [&](std::size_t from) {
        if (cached_from != none && from >= cached_from && (cached_at == none || from <= cached_at)) {
            return cached_at;
        }
        std::size_t at = output.find("sigs: ", from);
        while (at != none && !(at + 6 < n && is_digit(output[at + 6]))) {
            at = output.find("sigs: ", at + 1);
        }
        cached_from = from;
        cached_at = at;
        return at;
    };

    // The end of the line that holds `from`, remembered the same way.
    std::size_t line_from = none, line_end_at = none;
    auto line_end = [&](std::size_t from) {
        if (line_from == none || from < line_from || (line_end_at != none && from > line_end_at)) {
            line_from = from;
            line_end_at = output.find('\n', from);
        }
        return line_end_at == none ? n : line_end_at;
    };

    std::map<std::string, std::int64_t, std::less<>> last_count;
    std::size_t pos = 0;
    while (pos < n) {
        bool matched = false;
        for (std::size_t i = pos; i < n && !matched; ++i) {
            if (!is_word_char(output[i])) {
                continue;
            }
            // \w+ can only end where the run of word characters ends, since a "." must follow.
            std::size_t j = i;
            while (j < n && is_word_char(output[j])) {
                ++j;
            }
            bool database = j + 4 <= n && output[j] == '.' && output[j + 1] == 'c' &&
                            (output[j + 2] == 'l' || output[j + 2] == 'v') && output[j + 3] == 'd' &&
                            (j + 4 == n || !is_word_char(output[j + 4]));
            if (database) {
                std::size_t at = next_sigs(j + 4);
                if (at != none && at < line_end(j + 4)) {
                    std::size_t digits = at + 6, stop = at + 6;
                    while (stop < n && is_digit(output[stop])) {
                        ++stop;
                    }
                    last_count[std::string(output.substr(i, j - i))] =
                        digits_value(output.substr(digits, stop - digits));
                    pos = stop;
                    matched = true;
                }
            }
            // A later start inside the same run meets the same text after it and fails alike.
            if (!matched) {
                i = j - 1;
            }
        }
        if (!matched) {
            break;
        }
    }
    std::int64_t total = 0;
    for (const auto& [name, count] : last_count) {
        total = saturating_add(total, count);
    }
    return total;
}

}  // namespace velmora
