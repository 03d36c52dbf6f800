/*
 * Builds a canary value for the running test, points TMPDIR at a fresh folder of its own, and
 * starts a thread that walks this process's descendants through /proc every millisecond, recording
 * each child's command line and environment under a mutex. A later call to sightings or
 * sightings_of stops and joins that thread first. It then searches HOME, the XDG folders, the
 * canary's TMPDIR, the private temporary folder and the activity log for the secret's bytes, and
 * scans what the watch recorded. children_seen reads the same map while the watch may still be
 * running, which is why every access to it holds the lock.
 */
#include "support/secret_canary.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "platform/private_temp.h"
#include "storage/storage_paths.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

// The whole of a file, or "" when it cannot be read (a process that has ended meanwhile).
std::string slurp(const fs::path& path) {
    // A file that cannot be opened leaves the stream failed, and reading its buffer then inserts
    // nothing, so the result is an empty string and nothing is thrown.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Each thread of the process has its own children file listing only the children that thread
// started, so the union over all tasks gives the full set of direct children; a vanished pid makes
// the iterator end at once through ec, leaving the set empty.
std::set<pid_t> children_of(pid_t pid) {
    std::set<pid_t> found;
    std::error_code ec;
    for (const auto& task : fs::directory_iterator(fs::path("/proc") / std::to_string(pid) / "task", ec)) {
        std::istringstream list(slurp(task.path() / "children"));
        // The pids are separated by blanks; extraction stops at the end or at the first thing that
        // is not a number.
        for (pid_t child; list >> child;) {
            found.insert(child);
        }
    }
    return found;
}

// Records "place: path" for each regular file under root that holds the secret; a root that is
// itself a file is checked directly, and an empty or missing root adds nothing.
void search_tree(const fs::path& root, const std::string& place, const std::string& secret,
                 std::vector<std::string>& sightings) {
    std::error_code ec;
    if (root.empty() || !fs::exists(root, ec)) {
        return;
    }
    if (fs::is_regular_file(root, ec)) {
        if (slurp(root).find(secret) != std::string::npos) {
            sightings.push_back(place + ": " + root.string());
        }
        return;
    }
    // Folders it cannot enter are skipped, and any iteration error ends the walk through ec
    // instead of throwing.
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code type_ec;
        // Symbolic links are not read, so a link pointing outside the searched tree does not add a
        // sighting.
        if (it->is_regular_file(type_ec) && !it->is_symlink(type_ec) &&
            slurp(it->path()).find(secret) != std::string::npos) {
            sightings.push_back(place + ": " + it->path().string());
        }
    }
}

// An unset variable gives an empty path, which search_tree skips.
std::string env_path(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The HOME of the account, which a test must never search (nor write).
bool is_real_home(const std::string& home) {
    // The account's home comes from the user database, not from the HOME variable; equivalent with
    // ec yields false when either path does not exist, and an empty HOME also counts as the real
    // one.
    const passwd* entry = ::getpwuid(::getuid());
    std::error_code ec;
    return home.empty() || (entry && fs::equivalent(home, entry->pw_dir, ec));
}

}  // namespace

SecretCanary::SecretCanary() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::mt19937_64 random(std::random_device{}());
    std::ostringstream value;
    // Example: in a test named Saves the value reads "canary-Saves-" followed by a 64-bit random
    // number in hex; with no running test the name part is "test".
    value << "canary-" << (info ? info->name() : "test") << "-" << std::hex << random();
    value_ = value.str();
    // tmp_ is declared before tmp_env_ and watcher_, so its folder already exists when this body
    // runs.
    fs::create_directories(tmp_ / "tmp");
    tmp_env_ = std::make_unique<ScopedEnv>("TMPDIR", (tmp_ / "tmp").string());
    // The watcher starts last, after value_ and TMPDIR are in place.
    watcher_ = std::thread([this] { watch(); });
}

// Joining here is needed because the thread uses mutex_ and children_, which are destroyed right
// after this body; reverse member order then restores TMPDIR before the folder itself is removed.
SecretCanary::~SecretCanary() {
    stop_watching();
}

// A second call finds the thread no longer joinable and does nothing, so the destructor may follow
// any number of sightings calls.
void SecretCanary::stop_watching() {
    stop_ = true;
    if (watcher_.joinable()) {
        watcher_.join();
    }
}

void SecretCanary::watch() {
    const pid_t self = ::getpid();
    // Each round rebuilds the tree from this process down with an explicit stack; seen both stops
    // revisits and becomes the list of pids to read.
    while (!stop_) {
        // Every descendant, helpers of helpers included (nsenter and the nmcli it starts).
        std::vector<pid_t> pending(1, self);
        std::set<pid_t> seen;
        while (!pending.empty()) {
            pid_t pid = pending.back();
            pending.pop_back();
            for (pid_t child : children_of(pid)) {
                if (seen.insert(child).second) {
                    pending.push_back(child);
                }
            }
        }
        for (pid_t pid : seen) {
            fs::path proc = fs::path("/proc") / std::to_string(pid);
            // The /proc files are read without the lock; only the merge into children_ holds it,
            // so children_seen never waits for a whole round.
            std::string cmdline = slurp(proc / "cmdline");
            std::string environ = slurp(proc / "environ");
            std::lock_guard<std::mutex> lock(mutex_);
            // operator[] makes an empty entry the first time a pid is seen.
            auto& known = children_[pid];
            // A child first seen between fork and exec shows our own command line; keep the longest
            // look at each, and every command line it had.
            if (known.first.find(cmdline) == std::string::npos) {
                // An empty read, from a child that has already ended, is found in any string and
                // adds nothing; a new command line, such as the one after exec, is appended as a
                // further line.
                known.first += cmdline + '\n';
            }
            // The environment follows the same rule, so each distinct environment read for that
            // pid is kept once.
            if (known.second.find(environ) == std::string::npos) {
                known.second += environ + '\n';
            }
        }
        // The pace of the watch, not a wait for something: a look every millisecond sees each child
        // that lives longer than that, as nmcli, smbclient and the servers do.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Copies under the lock, so it can run while the watch goes on; command-line arguments are
// separated by NUL bytes, which become blanks here, and each entry keeps its newline-separated
// earlier command lines.
std::vector<std::string> SecretCanary::children_seen() {
    std::vector<std::string> lines;
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [pid, child] : children_) {
        std::string line = child.first;
        for (char& c : line) {
            if (c == '\0') {
                c = ' ';
            }
        }
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> SecretCanary::sightings() {
    return sightings_of(value_);
}

// Stopping first freezes children_, so a child started after this call is never recorded or
// searched.
std::vector<std::string> SecretCanary::sightings_of(const std::string& secret) {
    stop_watching();
    std::vector<std::string> found;
    // A test whose HOME is unset or still the account's own gets a non-fatal failure and an empty
    // list instead of a search of the real home.
    if (is_real_home(env_path("HOME"))) {
        ADD_FAILURE() << "the canary needs the test's own HOME (a DataDirTest)";
        return found;
    }
    search_tree(env_path("HOME"), "HOME", secret, found);
    for (const char* xdg :
         {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
        search_tree(env_path(xdg), xdg, secret, found);
    }
    // Only the canary's own TMPDIR folder is searched, not the system temporary folder.
    search_tree(tmp_ / "tmp", "TMPDIR", secret, found);
    search_tree(private_temp_dir(), "private temporary folder", secret, found);
    // The activity log is a single file, which search_tree checks directly.
    search_tree(storage_paths().LOG_FILE, "activity log", secret, found);
    std::lock_guard<std::mutex> lock(mutex_);
    // A child is reported at most once for its command lines and once for its environment, however
    // many of each it had.
    for (const auto& [pid, child] : children_) {
        if (child.first.find(secret) != std::string::npos) {
            found.push_back("command line of child " + std::to_string(pid));
        }
        if (child.second.find(secret) != std::string::npos) {
            found.push_back("environment of child " + std::to_string(pid));
        }
    }
    return found;
}

}  // namespace velmora::test
