// The quarantine dialogs: the confirmation before files are moved in, the restore sequence and
// opening the quarantine folder. Nothing is ever moved without the user's "Yes".

#include <QStringList>

#include "app/qt_text.h"
#include "app/velmora_secure.h"
#include "common/path_text.h"
#include "platform/find_executable.h"
#include "platform/open_default.h"
#include "platform/system_paths.h"
#include "storage/json_file.h"
#include "storage/quarantine.h"
#include "storage/report_history.h"
#include "storage/storage_init.h"
#include "storage/storage_paths.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

// LISTED_PATHS caps the paths shown in the question, and LISTED_FAILURES caps the failure lines in
// the result message.
constexpr std::size_t LISTED_PATHS = 8;
constexpr int LISTED_FAILURES = 5;

}  // namespace

void VelmoraSecure::offer_quarantine(const std::vector<QuarantineItem>& items, const QString& title) {
    std::vector<QuarantineItem> present;
    for (const auto& item : items) {
        std::error_code ec;
        // symlink_status counts a link as present even if its target is gone. An error leaves the
        // status with no type, so exists is false and the item is dropped instead of throwing.
        if (fs::exists(fs::symlink_status(item.first, ec))) {
            present.push_back(item);
        }
    }
    // When no listed file still exists, the user is not asked anything.
    if (present.empty()) {
        return;
    }
    QStringList lines;
    for (std::size_t i = 0; i < present.size() && i < LISTED_PATHS; ++i) {
        lines << QStringLiteral("• ") + qpath(present[i].first);
    }
    // With 11 present files, 8 paths are listed followed by "… and 3 more", while the heading
    // still says 11.
    if (present.size() > LISTED_PATHS) {
        lines << QStringLiteral("… and %1 more").arg(present.size() - LISTED_PATHS);
    }
    QString question = QStringLiteral("%1 suspicious file(s) found:\n\n%2\n\nMove them to quarantine?")
                           .arg(present.size())
                           .arg(lines.join(QLatin1Char('\n')));
    // Declining returns before any file is touched.
    if (!dialogs().ask_yes_no(this, title, question)) {
        return;
    }

    int moved = 0;
    QStringList failures;
    // Each file is tried on its own, so one failure does not stop the rest. `moved` counts only
    // successes, and an event is recorded only after a successful move.
    for (const auto& [path, digest] : present) {
        try {
            quarantine_file(path, digest);
            ++moved;
            record_security_event(EVENT_QUARANTINE,
                                  path_to_text(path) + " dipindahkan ke karantina (" + utf8(title) + ")");
        } catch (const std::exception& error) {
            failures << qtext(file_name_text(path)) + QStringLiteral(": ") + qtext(error_text(error));
        }
    }
    QString message = QStringLiteral("%1 file(s) moved to quarantine.").arg(moved);
    // With 7 failures, only the first 5 are listed, and a warning is shown instead of the info
    // dialog.
    if (!failures.isEmpty()) {
        message += QStringLiteral("\n\nCould not move:\n") +
                   failures.mid(0, LISTED_FAILURES).join(QLatin1Char('\n'));
        dialogs().show_warning(this, title, message);
    } else {
        dialogs().show_info(this, title, message);
    }
    // The count line is refreshed after moving; if the Protect page is not shown, there is no
    // label and nothing is read.
    refresh_protect_page();
}

void VelmoraSecure::restore_quarantined_file() {
    try {
        // Storage is initialised before its paths are read. A failure shows the error and stops
        // before any file dialog opens.
        init_storage();
    } catch (const std::exception& error) {
        dialogs().show_error(this, QStringLiteral("Recovery failed"), qtext(error_text(error)));
        return;
    }
    const fs::path folder = storage_paths().QUARANTINE;
    QString chosen = dialogs().open_file(this, QStringLiteral("Select quarantined file"), qpath(folder),
                                         QStringLiteral("Quarantined files (*.quarantined);;All files (*)"));
    // An empty choice means the user cancelled.
    if (chosen.isEmpty()) {
        return;
    }
    fs::path stored = path_of(chosen);
    fs::path previous = quarantine_previous_path(stored, load_quarantine_index());

    std::error_code ec;
    fs::path start_folder = previous.parent_path();
    // Falls back to the home folder when the recorded path has no parent, is relative, or its
    // folder no longer exists. `ec` keeps is_directory from throwing. The suggested name is still
    // the recorded file name.
    if (start_folder.empty() || !previous.is_absolute() || !fs::is_directory(start_folder, ec)) {
        start_folder = home_dir();
    }
    QString destination = dialogs().save_file(this, QStringLiteral("Restore file as"),
                                              qpath(start_folder / previous.filename()), QString());
    if (destination.isEmpty()) {
        return;
    }
    try {
        restore_from_quarantine(stored, path_of(destination));
        dialogs().show_info(this, QStringLiteral("Ransomware recovery"),
                            QStringLiteral("File restored successfully. Scan it before opening."));
    } catch (const std::exception& error) {
        dialogs().show_error(this, QStringLiteral("Recovery failed"), qtext(error_text(error)));
    }
    // The count is refreshed after both success and failure.
    refresh_protect_page();
}

void VelmoraSecure::open_quarantine() {
    try {
        init_storage();
    } catch (const std::exception& error) {
        dialogs().show_error(this, QStringLiteral("Quarantine"), qtext(error_text(error)));
        return;
    }
    const fs::path folder = storage_paths().QUARANTINE;
#ifndef _WIN32
    // Outside Windows, if xdg-open cannot be found, the folder's path is shown in a dialog instead
    // of being opened.
    if (!find_executable("xdg-open")) {
        dialogs().show_info(this, QStringLiteral("Quarantine"), qpath(folder));
        return;
    }
#endif
    std::string failure = open_with_default_app(folder);
    // An empty string from open_with_default_app means the folder opened; any other text is shown
    // as the error.
    if (!failure.empty()) {
        dialogs().show_error(this, QStringLiteral("Quarantine"), qtext(failure));
    }
}

}  // namespace velmora
