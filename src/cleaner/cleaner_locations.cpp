// What there is to clean: the categories of this system, browser profile discovery, the names that
// are never deleted, and whether a browser runs.

#include <algorithm>
#include <chrono>
#include <cwctype>
#include <unordered_set>

#include "cleaner/cleaner.h"
#include "common/path_text.h"
#include "common/text_util.h"
#include "platform/file_ops.h"
#include "platform/process.h"

namespace fs = std::filesystem;

namespace velmora {

// Keys are the first words of the browser category names. Values are process names without ".exe":
// browser_running appends it for tasklist and passes the bare name to pgrep -x.
const std::map<std::string, std::string> Cleaner::BROWSER_PROCESSES{
    {"Chrome", "chrome"},
    {"Edge", "msedge"},
    {"Firefox", "firefox"},
};

// is_protected compares these against the lower-cased file name, so every entry must be lower
// case; "Login Data" matches "login data".
const std::set<std::string> Cleaner::PROTECTED_FILES{
    "key3.db",
    "key4.db",
    "cert9.db",
    "web data",
    "login data",
    "local state",
    "logins.json",
    "bookmarks.bak",
    "cookies.sqlite",
    "cookies-journal",
    "web data-journal",
    "formhistory.sqlite",
    "login data-journal",
    "logins-backup.json",
    "secure preferences",
    "login data for account",
    "login data for account-journal",
    "cookies",
    "bookmarks",
    "preferences",
};

// browser_history_paths joins these to every profile whether the files exist or not; names that
// are missing are passed over when cleaning.
const std::vector<std::string> Cleaner::CHROMIUM_HISTORY_FILES{
    "History",           "History-journal",          "Visited Links",
    "Top Sites",         "Top Sites-journal",        "Shortcuts",
    "Shortcuts-journal", "Network Action Predictor", "Network Action Predictor-journal",
};

Cleaner::Cleaner(Report report) : report(std::move(report)) {}

namespace {

// Everything before the last blank, or the whole name.
std::string browser_key(const std::string& name) {
    // "Chrome history" gives "Chrome"; "Recycle Bin" gives "Recycle", which is no browser key; a
    // name without a blank is returned whole.
    std::size_t blank = name.rfind(' ');
    return blank == std::string::npos ? name : name.substr(0, blank);
}

// The prefix test accepts any numbered profile such as "Profile 3"; other folders in the user data
// folder are not profiles.
bool is_profile_name(const std::string& name) {
    return name == "Default" || name.rfind("Profile ", 0) == 0 || name == "Guest Profile" ||
           name == "System Profile";
}

// The text two spellings of one folder share: absolute, without "." and "..", and on Windows
// without case and with one kind of separator.
fs::path::string_type path_marker(const fs::path& path) {
    // When the absolute path cannot be formed, the path as given is used, so markers are still
    // compared lexically.
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    if (ec) {
        absolute = path;
    }
    fs::path normal = absolute.lexically_normal();
    // "C:\Temp\" and "C:\Temp" are one folder.
    if (!normal.has_filename() && normal.has_relative_path()) {
        // lexically_normal keeps a trailing separator as an empty file name; dropping it makes
        // "C:\Temp\" and "C:\Temp" equal, while a bare root, which has no relative path, is kept.
        normal = normal.parent_path();
    }
    fs::path::string_type marker = normal.native();
#ifdef _WIN32
    // Per character: slashes become backslashes and letters lower case. On other systems the
    // native bytes are compared as they are, so case matters there.
    for (auto& c : marker) {
        c = c == L'/' ? L'\\' : static_cast<wchar_t>(std::towlower(c));
    }
#endif
    return marker;
}

}  // namespace

bool is_browser_category(const std::string& name) {
    return Cleaner::BROWSER_PROCESSES.count(browser_key(name)) > 0;
}

std::optional<fs::path> Cleaner::env_path(const std::string& name) const {
    auto value = env(name);
    // An empty variable counts as unset, so the default location is used rather than an empty
    // path.
    if (!value || value->empty()) {
        return std::nullopt;
    }
#ifdef _WIN32
    return path_from_text(*value);
#else
    return fs::path(*value);  // the variable's bytes are the path's bytes
#endif
}

// The categories are built anew on each call from env and home, so a changed variable takes effect
// on the next inspect or clean.
std::vector<CleanupCategory> Cleaner::locations() const {
    fs::path user_home = home();
    std::vector<CleanupCategory> categories;
#ifdef _WIN32
    fs::path local = env_path("LOCALAPPDATA").value_or(user_home / "AppData" / "Local");
    fs::path roaming = env_path("APPDATA").value_or(user_home / "AppData" / "Roaming");
    fs::path temp = env_path("TEMP").value_or(local / "Temp");
    // Built as a wide literal so the fallback needs no conversion from narrow text.
    fs::path system_temp = env_path("SystemRoot").value_or(fs::path(L"C:\\Windows")) / "Temp";
    categories.push_back(
        {"Chrome history", browser_history_paths(local / "Google" / "Chrome" / "User Data")});
    categories.push_back({"Edge history", browser_history_paths(local / "Microsoft" / "Edge" / "User Data")});
    categories.push_back(
        {"Firefox history", firefox_history_paths(roaming / "Mozilla" / "Firefox" / "Profiles")});
    categories.push_back(
        {"Dokumen terbaru", std::vector<fs::path>{roaming / "Microsoft" / "Windows" / "Recent"}});
    categories.push_back({"Recycle Bin", RECYCLE_BIN});
    // When TEMP names the same folder as SystemRoot\Temp in another spelling, unique_paths keeps
    // only the first, so that folder is measured and emptied once.
    categories.push_back({"File sementara", unique_paths({temp, system_temp})});
#else
    fs::path config = env_path("XDG_CONFIG_HOME").value_or(user_home / ".config");
    fs::path cache = env_path("XDG_CACHE_HOME").value_or(user_home / ".cache");
    std::vector<fs::path> chrome = browser_history_paths(config / "google-chrome");
    std::vector<fs::path> chromium = browser_history_paths(config / "chromium");
    // Chrome and Chromium profiles share the one "Chrome history" category; the browser_running
    // check covers only the "chrome" process.
    chrome.insert(chrome.end(), chromium.begin(), chromium.end());
    categories.push_back({"Chrome history", std::move(chrome)});
    categories.push_back({"Edge history", browser_history_paths(config / "microsoft-edge")});
    // Firefox keeps its profiles in ~/.mozilla/firefox, or, when that folder did not exist at its
    // first start, in the configuration folder; a home can have both.
    std::vector<fs::path> firefox = firefox_history_paths(user_home / ".mozilla" / "firefox");
    std::vector<fs::path> firefox_config = firefox_history_paths(config / "mozilla" / "firefox");
    firefox.insert(firefox.end(), firefox_config.begin(), firefox_config.end());
    // unique_files drops a places.sqlite reached through both profile folders, so it is not
    // counted or cleared twice.
    categories.push_back({"Firefox history", unique_files(firefox)});
    categories.push_back(
        {"Dokumen terbaru", std::vector<fs::path>{user_home / ".local" / "share" / "recently-used.xbel"}});
    categories.push_back(
        {"Sampah", std::vector<fs::path>{user_home / ".local" / "share" / "Trash" / "files"}});
    categories.push_back({"File sementara", std::vector<fs::path>{cache / "velmora-temp"}});
#endif
    return categories;
}

std::vector<fs::path> Cleaner::chromium_profiles(const fs::path& user_data) {
    std::vector<fs::path> profiles;
    std::error_code ec;
    // A missing or unreadable folder, or a failing step, ends the list with what was found so far;
    // an uninstalled browser yields an empty list.
    fs::directory_iterator it(user_data, ec);
    for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        std::error_code type_ec;
        // A failed type check counts as not a folder.
        if (is_profile_name(file_name_text(it->path())) && fs::is_directory(it->path(), type_ec)) {
            profiles.push_back(it->path());
        }
    }
    return profiles;
}

std::vector<fs::path> Cleaner::browser_history_paths(const fs::path& user_data) {
    std::vector<fs::path> paths;
    for (const fs::path& profile : chromium_profiles(user_data)) {
        for (const std::string& name : CHROMIUM_HISTORY_FILES) {
            paths.push_back(profile / name);
        }
    }
    return paths;
}

std::vector<fs::path> Cleaner::firefox_history_paths(const fs::path& profiles) {
    std::vector<fs::path> paths;
    std::error_code ec;
    fs::directory_iterator it(profiles, ec);
    // Any subfolder qualifies, whatever its name, as long as it holds a regular places.sqlite.
    for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        fs::path places = it->path() / "places.sqlite";
        std::error_code type_ec;
        if (fs::is_regular_file(places, type_ec)) {
            paths.push_back(places);
        }
    }
    return paths;
}

std::vector<fs::path> Cleaner::unique_files(const std::vector<fs::path>& paths) {
    std::vector<fs::path> unique;
    std::vector<FileIdentity> seen;
    for (const fs::path& path : paths) {
        // A path without an identity, such as a missing file, is kept and marks nothing as seen.
        std::optional<FileIdentity> identity = file_identity(path);
        if (identity && std::find(seen.begin(), seen.end(), *identity) != seen.end()) {
            continue;
        }
        if (identity) {
            seen.push_back(*identity);
        }
        unique.push_back(path);
    }
    return unique;
}

std::vector<fs::path> Cleaner::unique_paths(const std::vector<fs::path>& paths) {
    std::vector<fs::path> unique;
    std::unordered_set<fs::path::string_type> seen;
    for (const fs::path& path : paths) {
        // The first spelling of each folder is kept in order; later spellings with the same marker
        // are dropped.
        if (seen.insert(path_marker(path)).second) {
            unique.push_back(path);
        }
    }
    return unique;
}

bool Cleaner::is_protected(const fs::path& path) {
    // Only the file name is checked, not the folder, so a "Bookmarks" file inside a temp folder is
    // kept too.
    return PROTECTED_FILES.count(to_lower_ascii(file_name_text(path))) > 0;
}

bool Cleaner::browser_running(const std::string& name) {
    return browser_running(name, run_process);
}

bool Cleaner::browser_running(const std::string& name, const ToolRunner& run) {
    auto browser = BROWSER_PROCESSES.find(browser_key(name));
    // Names that are not browser categories start no tool.
    if (browser == BROWSER_PROCESSES.end()) {
        return false;
    }
    const std::string& process = browser->second;
    ProcessOptions options;
    // A tool that cannot start or exceeds ten seconds makes the browser count as not running.
    options.timeout = std::chrono::seconds(10);
#ifdef _WIN32
    options.argv = {"tasklist", "/FI", "IMAGENAME eq " + process + ".exe", "/NH"};
    ProcessResult result = run(options);
    // tasklist's exit code is not used; its lower-cased output must contain the image name.
    return result.started && !result.timed_out &&
           to_lower_ascii(result.out).find(process + ".exe") != std::string::npos;
#else
    options.argv = {"pgrep", "-x", process};
    ProcessResult result = run(options);
    // With -x, pgrep matches the exact process name and exits with 0 only when at least one
    // process matches.
    return result.started && !result.timed_out && result.exit_code == 0;
#endif
}

}  // namespace velmora
