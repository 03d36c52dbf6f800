/*
 * Judges every file of a folder, or one file, and reports the verdicts in walk order. scan builds
 * a Window, an OrderedPool of FileOutcome, and runs _walk. _walk queues each file either as a
 * finished skip or as a _judge task, and hands the outcomes one by one to _post, which counts them
 * and sends report events. classify hashes the file, looks the digest up among the signatures,
 * applies the double-extension and entropy heuristics, and asks ClamAV through one engine that the
 * scan's workers share. After the walk, scan sends one ScanDoneEvent and then finishes that
 * engine.
 */
#include "scan/scanner.h"

#include "common/path_text.h"
#include "common/text_util.h"
#include "common/verdict.h"
#include "platform/file_ops.h"
#include "platform/folder_walk.h"
#include "platform/system_paths.h"
#include "scan/clamav.h"
#include "scan/entropy.h"
#include "scan/ordered_pool.h"
#include "scan/sha256.h"
#include "scan/signatures_file.h"
#include "storage/activity_log.h"
#include "storage/json_file.h"
#include "storage/storage_init.h"
#include "storage/storage_paths.h"

namespace fs = std::filesystem;

namespace velmora {

// On by default; when false, classify marks nothing suspicious.
std::atomic<bool> Scanner::heuristics{true};

// What became of one file of a walk, waiting for its turn to be reported.
struct Scanner::FileOutcome {
    // The skip kinds are decided before any judging. stopped means hashing was interrupted,
    // refused means access was denied, and failed covers any other error.
    enum class Kind { onedrive_skip, hive_skip, judged, stopped, refused, failed };
    fs::path file;
    Kind kind = Kind::judged;
    Classification classification{};
    std::string error{};
};

// The files of one walk under way. With one worker there are no threads: the walk judges each file
// at its turn.
class Scanner::Window : public OrderedPool<FileOutcome> {
  public:
    // With workers 8 and window 512 the pool gets 8 threads and room for 512 files. With 1 worker
    // it gets no threads and room for one file, so each file is judged and reported before the
    // next is queued.
    explicit Window(const Scanner& scanner)
        : OrderedPool(scanner.workers > 1 ? scanner.workers : 0, scanner.workers > 1 ? scanner.window : 1) {}
};

namespace {

// A risky file whose entropy is above this counts as suspicious.
constexpr double ENTROPY_LIMIT = 7.4;

const std::set<std::string>& document_parts() {
    // These are matched against the dotted part just before the last one, without its dot.
    static const std::set<std::string> parts{"doc", "jpg", "pdf", "png", "txt", "xls", "docx", "xlsx"};
    return parts;
}

// By identity, not by spelling: Windows paths differ in letter case (and short names) for one folder.
bool is_inside(const fs::path& path, const fs::path& folder) {
    // Climbs from the path to its root, comparing each ancestor with the folder. For /a/b/c and
    // folder /a it tries /a/b/c, then /a/b, then /a. A comparison that fails, for example on a
    // missing path, counts as "not the same".
    for (fs::path p = path;; p = p.parent_path()) {
        std::error_code ec;
        if (fs::equivalent(p, folder, ec)) {
            return true;
        }
        // A root's parent is the root itself, and an empty path has no relative part, so this ends
        // the climb.
        if (!p.has_relative_path()) {
            return false;
        }
    }
}

// Names the file system takes for the same one.
bool same_name(const fs::path& a, const fs::path& b) {
#ifdef _WIN32
    // Only ASCII letters are folded.
    return to_lower_ascii(path_to_text(a)) == to_lower_ascii(path_to_text(b));
#else
    return a == b;
#endif
}

fs::path canonical_or_empty(const fs::path& path) {
    std::error_code ec;
    fs::path result = fs::canonical(path, ec);
    // Empty on any error. Callers read an empty quarantine as "none" and an empty target as "not
    // inside".
    return ec ? fs::path() : result;
}

}  // namespace

const std::set<std::string>& risky_extensions() {
    // Compared with the lowercase text from file_extension, which keeps the dot.
    static const std::set<std::string> extensions{".7z",  ".js",  ".sh",  ".bat",  ".bin",  ".cmd",  ".com",
                                                  ".cpl", ".dll", ".hta", ".img",  ".iso",  ".jar",  ".jse",
                                                  ".msi", ".pif", ".ps1", ".rar",  ".scr",  ".vbe",  ".vbs",
                                                  ".wsf", ".wsh", ".zip", ".docm", ".pptm", ".xlsm", ".exe"};
    return extensions;
}

std::string file_extension(const fs::path& path) {
    std::string name = path_to_text(path.filename());
    std::size_t dot = name.rfind('.');
    // "Report.PDF" gives ".pdf", "a.tar.gz" gives ".gz", and ".bashrc" and "name." give "".
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) {
        return {};
    }
    return to_lower_ascii(name.substr(dot));
}

bool has_double_extension(const fs::path& path) {
    // Splits the lowercase name at every dot. "invoice.pdf.exe" gives invoice, pdf, exe: three
    // parts, "pdf" before the last, and ".exe" risky, so true. "pdf.exe" has only two parts, and
    // "a..exe" has an empty part before "exe", so both are false.
    std::string name = to_lower_ascii(path_to_text(path.filename()));
    std::vector<std::string> parts;
    std::size_t begin = 0;
    while (true) {
        std::size_t dot = name.find('.', begin);
        parts.push_back(name.substr(begin, dot == std::string::npos ? std::string::npos : dot - begin));
        if (dot == std::string::npos) {
            break;
        }
        begin = dot + 1;
    }
    return parts.size() >= 3 && document_parts().count(parts[parts.size() - 2]) &&
           risky_extensions().count(file_extension(path));
}

Scanner::Scanner(Report report_callback) : report(std::move(report_callback)) {
    clamscan = find_clamscan();
    one_drive_roots = find_onedrive_roots();
    // Storage is set up before the signature list is read from it.
    init_storage();
    signatures = load_signature_hashes();
}

std::optional<fs::path> Scanner::find_clamscan() {
    return find_clamscan_executable();
}

std::set<std::string> Scanner::find_onedrive_roots() {
    return compute_onedrive_roots(env_value, home_dir());
}

bool Scanner::is_windows_profile_hive([[maybe_unused]] const fs::path& path) {
#ifdef _WIN32
    static const std::set<std::string> hives{"ntuser.dat",      "usrclass.dat",      "ntuser.dat.log1",
                                             "ntuser.dat.log2", "usrclass.dat.log1", "usrclass.dat.log2"};
    return hives.count(to_lower_ascii(path_to_text(path.filename()))) > 0;
#else
    return false;
#endif
}

bool Scanner::is_onedrive_online_only(const fs::path& path) const {
    return onedrive_online_only(path, one_drive_roots, attribute_reader);
}

std::optional<Classification> Scanner::classify(const fs::path& path, bool single_file) {
    // Nothing here means a stop was seen between hash blocks.
    auto digest = sha256(path, [this] { return stop.load(); });
    if (!digest) {
        return std::nullopt;
    }
    bool is_signed = signatures.count(*digest) > 0;
    std::string extension = file_extension(path);
    bool risky = risky_extensions().count(extension) > 0;
    bool double_extension = has_double_extension(path);
    bool suspicious = false;
    if (heuristics.load()) {
        // Entropy is computed only for risky extensions, since the test stops at `risky` being
        // false.
        suspicious = double_extension || (risky && entropy(path) > ENTROPY_LIMIT);
    }
    // ClamAV runs only when clamscan exists and the digest is not already known bad. It also needs
    // a suspicious or risky file, or a scan of a single file. In a folder scan, "notes.txt" skips
    // ClamAV and is SAFE. "photo.jpg.exe" with heuristics on is suspicious and goes to ClamAV; if
    // ClamAV finds nothing, it is REVIEW.
    bool should_clam = clamscan && !is_signed && (suspicious || risky || single_file);
    bool clam_threat = should_clam && clamav_detect(path);
    const char* verdict = is_signed || clam_threat ? THREAT : suspicious ? REVIEW : SAFE;
    return Classification{verdict, *digest};
}

bool Scanner::clamav_detect(const fs::path& path) {
    if (!clamscan) {
        return false;
    }
    std::shared_ptr<ClamavEngine> engine;
    {
        std::lock_guard lock(clamav_mutex_);
        // The engine is made on first need, and remade when the clamscan path changed.
        if (!clamav_ || clamav_for_ != *clamscan) {
            clamav_ = std::make_shared<ClamavEngine>(clamav_setup_for(*clamscan));
            clamav_for_ = *clamscan;
        }
        engine = clamav_;
    }
    // The shared_ptr copy keeps the engine alive outside the lock, even if another thread replaces
    // clamav_ meanwhile.
    return engine->detect(path, stop);
}

Scanner::FileOutcome Scanner::_judge(const fs::path& file, bool single_file) {
    FileOutcome outcome{file};
    try {
        auto result = classify(file, single_file);
        if (!result) {
            outcome.kind = FileOutcome::Kind::stopped;
        } else {
            outcome.classification = std::move(*result);
        }
    } catch (const fs::filesystem_error& error) {
        // Errors become outcomes, so one unreadable file never ends the walk. Denied access is a
        // quiet skip, other errors an error row.
        outcome.kind =
            is_access_denied(error.code()) ? FileOutcome::Kind::refused : FileOutcome::Kind::failed;
        outcome.error = error_text(error);
    } catch (const std::exception& error) {
        outcome.kind = FileOutcome::Kind::failed;
        outcome.error = error_text(error);
    }
    return outcome;
}

bool Scanner::_post(FileOutcome outcome, ScanCounters& counters) {
    using Kind = FileOutcome::Kind;
    switch (outcome.kind) {
        case Kind::onedrive_skip:
            // Skips are not added to `counted`; everything below, including a stopped file, is.
            ++counters.onedrive_skipped;
            return true;
        case Kind::hive_skip:
            ++counters.locked_skipped;
            return true;
        default:
            break;
    }
    ++counters.counted;
    switch (outcome.kind) {
        case Kind::stopped:
            return false;
        case Kind::judged:
            report(ResultEvent{std::move(outcome.file), std::move(outcome.classification.first),
                               std::move(outcome.classification.second)});
            // A stop pressed as the row appeared: the next file's turn does not come.
            return !stop.load();
        case Kind::refused:
            ++counters.locked_skipped;
            // A refused file gives no row, only a log line and the locked counter.
            log_info("Skipped inaccessible file during scan: " + path_to_text(outcome.file));
            break;
        default:
            log_warning("Cannot scan " + path_to_text(outcome.file) + ": " + outcome.error);
            report(ErrorEvent{std::move(outcome.file), std::move(outcome.error), ""});
            return !stop.load();
    }
    return true;
}

// The files are judged ahead of their turn by the workers, but each is reported at its turn as a
// walk of one file at a time would: a stop set while a row was reported ends the walk before the
// next file; a stop seen at a file's turn or while it is still judged ends the walk with the file
// counted when a worker had begun it.
ScanCounters Scanner::_walk(const fs::path& target, Window& under_way) {
    ScanCounters counters;
    // Canonical paths let a target given through another spelling or a link still be recognised as
    // the quarantine.
    fs::path quarantine = canonical_or_empty(storage_paths().QUARANTINE);
    std::error_code ec;
    bool is_folder = fs::is_directory(target, ec);
    fs::path target_real = canonical_or_empty(target);
    bool inside_quarantine =
        !quarantine.empty() && !target_real.empty() && is_inside(target_real, quarantine);

    auto stopped = [&] {
        // The oldest queued file counts only if a worker had begun it. The lambda returns false so
        // callers can end the walk with its result.
        if (under_way.oldest_begun()) {
            ++counters.counted;
        }
        return false;
    };
    auto post_oldest = [&] {
        if (stop.load()) {
            return stopped();
        }
        // The predicate lets a wait for a slow file end on stop; an empty result is treated as a
        // stop.
        auto outcome = under_way.take([this] { return stop.load(); });
        if (!outcome) {
            return stopped();
        }
        return _post(std::move(*outcome), counters);
    };
    bool ended = false;
    auto handle = [&](const fs::path& file) {
        // Checked before each new file, so no file is queued after a stop.
        if (stop.load()) {
            ended = true;
            return stopped();
        }
        if (inside_quarantine) {
            return true;
        }
        if (is_onedrive_online_only(file)) {
            under_way.add_done(FileOutcome{file, FileOutcome::Kind::onedrive_skip});
        } else if (is_windows_profile_hive(file)) {
            under_way.add_done(FileOutcome{file, FileOutcome::Kind::hive_skip});
        } else {
            under_way.add([this, file, single_file = !is_folder] { return _judge(file, single_file); });
        }
        // What is ready is reported at once, so rows appear while the walk goes on.
        while (!under_way.empty() && (under_way.full() || under_way.oldest_ready())) {
            if (!post_oldest()) {
                ended = true;
                return false;
            }
        }
        return true;
    };

    if (!is_folder) {
        // A target that is neither a folder nor a regular file, such as a missing path, gives zero
        // counts and no rows.
        if (fs::is_regular_file(target, ec)) {
            handle(target);
        }
    } else {
        FolderWalkOptions options;
        if (!quarantine.empty()) {
            // Only a folder of the quarantine's name can be the quarantine; compare those by identity.
            options.skip_folder = [&quarantine](const fs::path& folder) {
                std::error_code same_ec;
                return same_name(folder.filename(), quarantine.filename()) &&
                       fs::equivalent(folder, quarantine, same_ec);
            };
        }
        // handle's false after a stop or a failed post is passed back to walk_folder.
        walk_folder(target, options, [&](const WalkedFile& file) { return handle(file.path()); });
    }
    // Drains the files still under way after the walk, unless a stop already ended it.
    while (!ended && !under_way.empty()) {
        ended = !post_oldest();
    }
    return counters;
}

ScanCounters Scanner::_scan_files(const fs::path& target) {
    // The same walk, but without ScanDoneEvent or finishing the engine, and exceptions reach the
    // caller.
    Window under_way(*this);
    return _walk(target, under_way);
}

void Scanner::scan(const fs::path& target) {
    {
        Window under_way(*this);
        ScanCounters counters;
        try {
            counters = _walk(target, under_way);
        } catch (const std::exception& error) {
            log_warning("Scan aborted for " + path_to_text(target) + ": " + error_text(error));
            // An aborted walk reports zero counts rather than partial ones.
            counters = {};
        }
        // At once after a stop: the files still under way end on their own, and no later report
        // comes from them.
        report(ScanDoneEvent{counters.counted, counters.onedrive_skipped, counters.locked_skipped});
    }
    // Runs after the block above has destroyed this scan's Window.
    std::lock_guard lock(clamav_mutex_);
    if (clamav_) {
        clamav_->finish();
    }
}

}  // namespace velmora
