// Measuring and cleaning the categories.

#include "cleaner/cleaner.h"
#include "cleaner/entry_removal.h"
#include "common/path_text.h"
#include "platform/folder_walk.h"
#include "storage/activity_log.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

// Passed to empty_folder as its callback and called by clean_paths, so every path given up on is
// written to the activity log as an info line with its error text.
void log_skipped(const fs::path& path, const std::string& error) {
    log_info("Cleaner skipped " + path_to_text(path) + ": " + error);
}

// The sizes of the regular files below `folder`, links to files with their target's size. A file
// that vanishes or cannot be measured adds nothing; the rest of the folder still counts.
std::uint64_t folder_size(const fs::path& folder) {
    // The walk asks for file states so each WalkedFile carries the size summed here; the callback
    // always returns true, so the whole tree is walked.
    std::uint64_t total = 0;
    FolderWalkOptions options;
    options.file_states = true;
    walk_folder(folder, options, [&](const WalkedFile& file) {
        total += file.size;
        return true;
    });
    return total;
}

// The text of an error that ends a category, with the path it concerns.
std::string error_message(const std::exception& error) {
    // A filesystem_error yields the system's reason followed by the path it names, for example
    // "Permission denied: <path>"; any other exception yields its what() text unchanged.
    if (const auto* fs_error = dynamic_cast<const fs::filesystem_error*>(&error)) {
        std::string text = fs_error->code().message();
        if (!fs_error->path1().empty()) {
            text += ": " + path_to_text(fs_error->path1());
        }
        return text;
    }
    return error.what();
}

}  // namespace

// Regular files count their own size and folders their whole tree. fs::status follows links, so a
// link to a file counts its target. A missing path is neither file nor folder and adds nothing.
// Example: a 100-byte file, a missing path and a folder holding two 10-byte files give 120.
std::uint64_t Cleaner::_size(const CleanupLocations& locations) const {
    if (is_recycle_bin(locations)) {
        return _recycle_bin_size();
    }
    std::uint64_t total = 0;
    for (const fs::path& path : *locations) {
        std::error_code ec;
        fs::file_status status = fs::status(path, ec);
        if (fs::is_regular_file(status)) {
            std::uint64_t size = fs::file_size(path, ec);
            total += ec ? 0 : size;
        } else if (fs::is_directory(status)) {
            total += folder_size(path);
        }
    }
    return total;
}

void Cleaner::inspect() {
    std::vector<CleanupCategory> categories;
    // When listing fails, no FoundEvent is posted, but InspectDoneEvent still is.
    try {
        categories = locations();
    } catch (const std::exception& error) {
        log_warning(std::string("Cleaner could not list its categories: ") + error.what());
    }
    for (const CleanupCategory& category : categories) {
        std::uint64_t size = 0;
        // A category whose measuring throws is still reported, with size 0, so each listed
        // category gets exactly one FoundEvent.
        try {
            size = _size(category.locations);
        } catch (const std::exception&) {
            size = 0;
        }
        report(FoundEvent{category.name, category.locations, size});
    }
    report(InspectDoneEvent{});
}

int Cleaner::_empty_directory(const fs::path& path) const {
    return empty_folder(path, is_protected, log_skipped);
}

// Must not be given the Recycle Bin marker, which has no list to dereference; clean() checks for
// it first. Protected names are passed over without counting as skipped. Firefox history paths are
// cleared through the database, not deleted.
int Cleaner::clean_paths(const CleanupCategory& category) const {
    const bool firefox = category.name == "Firefox history";
    int skipped = 0;
    for (const fs::path& path : *category.locations) {
        if (is_protected(path)) {
            continue;
        }
        try {
            if (firefox) {
                _clear_firefox_history(path);
                continue;
            }
            // This overload does not throw for a path that does not exist: it reports not_found,
            // which is neither case below, so the path is passed over uncounted.
            fs::file_status status = fs::status(path);
            if (fs::is_regular_file(status)) {
                remove_entry(path);
            } else if (fs::is_directory(status)) {
                skipped += _empty_directory(path);
            }
        } catch (const std::exception& error) {
            ++skipped;
            log_skipped(path, failure_text(error));
        }
    }
    return skipped;
}

void Cleaner::clean(const std::set<std::string>& selected) {
    int cleaned = 0;
    std::vector<CleanupCategory> categories;
    // With nothing selected, categories are never listed and only CleanDoneEvent with zero is
    // posted. A selected name that matches no category gets no event.
    if (!selected.empty()) {
        try {
            categories = locations();
        } catch (const std::exception& error) {
            log_warning(std::string("Cleaner could not list its categories: ") + error.what());
        }
    }
    for (const CleanupCategory& category : categories) {
        if (!selected.count(category.name)) {
            continue;
        }
        std::optional<std::string> failure;
        try {
            if (is_recycle_bin(category.locations)) {
                if (!_empty_recycle_bin()) {
                    failure = "Windows Recycle Bin could not be emptied";
                }
#ifdef _WIN32
            } else if (category.name == "Dokumen terbaru") {
                for (const fs::path& recent : *category.locations) {
                    _clear_windows_recent_documents(recent);
                }
#endif
            } else {
                // Skipped items turn into an error only for browser categories; any other category
                // still counts as cleaned. Example: two locked Chrome files give the "2 item…"
                // message, and the close-browser sentence is added only when run_tool finds the
                // process.
                int skipped = clean_paths(category);
                if (skipped > 0 && is_browser_category(category.name)) {
                    failure = std::to_string(skipped) + " item sedang dipakai dan dilewati.";
                    if (browser_running(category.name, run_tool)) {
                        *failure += " Tutup browser lalu coba lagi.";
                    }
                }
            }
        } catch (const std::exception& error) {
            // An exception ends only this category; the loop goes on with the next.
            failure = error_message(error);
        }
        if (failure) {
            report(CleanerErrorEvent{category.name, *failure});
        } else {
            ++cleaned;
            report(CleanedEvent{category.name});
        }
    }
    report(CleanDoneEvent{cleaned, 0});
}

}  // namespace velmora
