#pragma once
// The scanner: walks one folder (or checks one file) and gives every file the verdict SAFE, REVIEW
// or THREAT from the signature list, two heuristics and ClamAV. It runs on a worker thread, judges
// the files on a pool of its own, and reports through its callback only, from that worker thread.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>

#include "common/ui_event.h"
#include "platform/core_count.h"
#include "scan/clamav_engine.h"
#include "scan/onedrive.h"

namespace velmora {

struct ScanCounters {
    std::int64_t counted = 0;
    std::int64_t onedrive_skipped = 0;
    std::int64_t locked_skipped = 0;
};

// The verdict word and the digest of one classification.
using Classification = std::pair<std::string, std::string>;

// The 28 extensions of files that may run code or hide it.
const std::set<std::string>& risky_extensions();

// The name's text from its last dot, lowercased, unless that dot is the first or last character.
std::string file_extension(const std::filesystem::path& path);

// A document-looking name before a risky extension, e.g. invoice.pdf.exe.
bool has_double_extension(const std::filesystem::path& path);

class Scanner {
  public:
    explicit Scanner(Report report);

    // Shared by every scanner and read afresh for every file; set by the settings.
    static std::atomic<bool> heuristics;

    static std::optional<std::filesystem::path> find_clamscan();
    static std::set<std::string> find_onedrive_roots();
    static bool is_windows_profile_hive(const std::filesystem::path& path);

    bool is_onedrive_online_only(const std::filesystem::path& path) const;

    // Walks `target` and reports; always ends with exactly one ScanDoneEvent, and reports nothing
    // after it.
    void scan(const std::filesystem::path& target);
    ScanCounters _scan_files(const std::filesystem::path& target);

    // Nothing when the scan was stopped while the file was being hashed. Throws
    // std::filesystem::filesystem_error when the file cannot be read. Safe to call from several
    // threads at once.
    std::optional<Classification> classify(const std::filesystem::path& path, bool single_file = false);
    bool clamav_detect(const std::filesystem::path& path);

    Report report;
    std::atomic<bool> stop{false};
    std::optional<std::filesystem::path> clamscan;
    std::set<std::string> one_drive_roots;
    std::unordered_set<std::string> signatures;
    // How file attributes are read for the OneDrive test; replaceable where the system cannot set them.
    AttributeReader attribute_reader = read_file_attributes;
    // Where ClamAV's checks go for the clamscan found (which daemon, which database).
    std::function<ClamavSetup(const std::filesystem::path&)> clamav_setup_for = clamav_setup;
    // Threads that read and judge a scan's files at once, while the walk goes on and the results
    // are reported in walk order. 1: the walk's own thread judges each file at its turn.
    std::size_t workers = usable_cores();
    // Files under way at most: handed to the workers, judged and waiting for their turn. It bounds
    // the memory of a scan, and how far the judging runs ahead of the reporting.
    std::size_t window = 64 * workers;

  private:
    struct FileOutcome;
    class Window;
    ScanCounters _walk(const std::filesystem::path& target, Window& under_way);
    FileOutcome _judge(const std::filesystem::path& file, bool single_file);
    // Takes one file's outcome at its turn; false ends the walk.
    bool _post(FileOutcome outcome, ScanCounters& counters);

    // Made at the first check, so that a scan without risky files starts no daemon; shared by the
    // workers of a scan.
    std::mutex clamav_mutex_;
    std::shared_ptr<ClamavEngine> clamav_;
    std::filesystem::path clamav_for_;  // the clamscan it was made for
};

}  // namespace velmora
