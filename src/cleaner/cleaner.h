#pragma once
// The cleaner: what there is to clean on this system (browser history, recent documents, the trash
// or Recycle Bin, temporary files), how big it is, cleaning it, and the duplicate finder. It runs
// on worker threads and reports through its callback only.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/ui_event.h"
#include "platform/process.h"
#include "platform/system_paths.h"
#include "storage/storage_paths.h"

namespace velmora {

// Starts an external tool (tasklist or pgrep, taskkill) and waits for it.
using ToolRunner = std::function<ProcessResult(const ProcessOptions&)>;

// A category's locations: paths (files or folders, existing or not), or the Recycle Bin marker.
using CleanupLocations = std::optional<std::vector<std::filesystem::path>>;

struct CleanupCategory {
    std::string name;
    CleanupLocations locations;
};

class Cleaner {
  public:
    explicit Cleaner(Report report);

    // The Windows Recycle Bin of all drives: the empty value, never equal to a list of paths.
    static inline const CleanupLocations RECYCLE_BIN = std::nullopt;
    static bool is_recycle_bin(const CleanupLocations& locations) { return !locations.has_value(); }

    // Browser key -> process name.
    static const std::map<std::string, std::string> BROWSER_PROCESSES;
    // Lower-case file names that are never deleted: passwords, cookies, bookmarks, settings.
    static const std::set<std::string> PROTECTED_FILES;
    // The history files of a Chrome or Edge profile; the browser rebuilds them on its next start.
    static const std::vector<std::string> CHROMIUM_HISTORY_FILES;

    // The categories of this system in their fixed order, computed afresh on every call.
    std::vector<CleanupCategory> locations() const;

    static std::vector<std::filesystem::path> chromium_profiles(const std::filesystem::path& user_data);
    static std::vector<std::filesystem::path> browser_history_paths(const std::filesystem::path& user_data);
    static std::vector<std::filesystem::path> firefox_history_paths(const std::filesystem::path& profiles);
    static std::vector<std::filesystem::path> unique_paths(const std::vector<std::filesystem::path>& paths);
    // The paths in their order without those that name a file already listed (through a link to
    // its folder, say); paths that do not exist stay.
    static std::vector<std::filesystem::path> unique_files(const std::vector<std::filesystem::path>& paths);
    static bool is_protected(const std::filesystem::path& path);
    // Whether the browser of a browser category ("Firefox history") runs; false for other names.
    static bool browser_running(const std::string& name);
    // The same, asking through `run`.
    static bool browser_running(const std::string& name, const ToolRunner& run);

    // Posts one FoundEvent per category, then InspectDoneEvent.
    void inspect();
    // Cleans the categories named in `selected`; posts CleanedEvent or CleanerErrorEvent for each,
    // then CleanDoneEvent.
    void clean(const std::set<std::string>& selected);
    // Posts exactly one DuplicatesDoneEvent: every copy but the first of each set of identical files.
    void find_duplicates(const std::filesystem::path& folder);
    // Sends one file to the Recycle Bin (Windows) or the trash (Linux); true when it was moved.
    // On Linux a trash folder that cannot be created throws std::filesystem::filesystem_error.
    static bool move_to_recycle_bin(const std::filesystem::path& path);

    std::uint64_t _size(const CleanupLocations& locations) const;
    // Empties a folder but keeps it; returns how many entries could not be removed. Throws when the
    // folder itself cannot be listed.
    int _empty_directory(const std::filesystem::path& path) const;
    static std::uint64_t _recycle_bin_size();
    static bool _empty_recycle_bin();
#ifdef _WIN32
    // The Recent folder's shortcuts, the RecentDocs registry tree and the Start menu's own list.
    void _clear_windows_recent_documents(const std::filesystem::path& recent) const;
#endif
    // Throws on any failure of the database.
    static void _clear_firefox_history(const std::filesystem::path& places);

    Report report;
    // Where the categories are looked up: the process environment and home folder, unless a test
    // points them at a folder of its own.
    EnvLookup env = env_value;
    std::function<std::filesystem::path()> home = home_dir;
    // How clean() starts tasklist or pgrep and taskkill, unless a test answers in their place
    // (Wine's tasklist lists nothing).
    ToolRunner run_tool = run_process;

  private:
    // The variable's value as a path, or nothing when it is unset or empty.
    std::optional<std::filesystem::path> env_path(const std::string& name) const;
    // Cleans the paths of one category one by one; returns how many could not be cleaned.
    int clean_paths(const CleanupCategory& category) const;
};

// A category whose name without its last word is a browser key: "Chrome history", "Edge history",
// "Firefox history".
bool is_browser_category(const std::string& name);

}  // namespace velmora
