// Recovery from the Protect page: restoring a quarantined file under a name the user chooses, and
// opening the quarantine folder.

#include "app/pages/protect/protect_page.h"
#include "app/ui/dialogs.h"
#include "app/ui/shell.h"
#include "app/ui/text_convert.h"
#include "common/path_text.h"
#include "platform/find_executable.h"
#include "platform/open_default.h"
#include "platform/system_paths.h"
#include "storage/json_file.h"
#include "storage/quarantine.h"
#include "storage/storage_init.h"
#include "storage/storage_paths.h"

namespace fs = std::filesystem;

namespace velmora {

// init_storage runs first; on failure an error dialog shows and nothing else happens. Cancelling
// either file dialog returns with no change. The save dialog proposes the file's name recorded in
// the quarantine index, inside its old folder.
void ProtectPage::restore_quarantined_file() {
    try {
        init_storage();
    } catch (const std::exception& error) {
        dialogs().show_error(window(), QStringLiteral("Recovery failed"), qtext(error_text(error)));
        return;
    }
    const fs::path folder = storage_paths().QUARANTINE;
    QString chosen = dialogs().open_file(window(), QStringLiteral("Select quarantined file"), qpath(folder),
                                         QStringLiteral("Quarantined files (*.quarantined);;All files (*)"));
    if (chosen.isEmpty()) {
        return;
    }
    fs::path stored = path_of(chosen);
    fs::path previous = quarantine_previous_path(stored, load_quarantine_index());

    std::error_code ec;
    fs::path start_folder = previous.parent_path();
    // The home folder is used when the recorded path has no parent, is relative, or its folder is
    // not a directory. The error_code keeps is_directory from throwing, and an error counts as
    // "not a directory".
    if (start_folder.empty() || !previous.is_absolute() || !fs::is_directory(start_folder, ec)) {
        start_folder = home_dir();
    }
    QString destination = dialogs().save_file(window(), QStringLiteral("Restore file as"),
                                              qpath(start_folder / previous.filename()), QString());
    if (destination.isEmpty()) {
        return;
    }
    try {
        restore_from_quarantine(stored, path_of(destination));
        dialogs().show_info(window(), QStringLiteral("Ransomware recovery"),
                            QStringLiteral("File restored successfully. Scan it before opening."));
    } catch (const std::exception& error) {
        dialogs().show_error(window(), QStringLiteral("Recovery failed"), qtext(error_text(error)));
    }
    // Runs after success and after failure, since either may have changed the quarantine count.
    refresh_protect_page();
}

// Outside Windows, if xdg-open cannot be found, the folder's path is shown in an info dialog
// instead. open_folder returns an empty string on success, or the text that the error dialog
// shows.
void ProtectPage::open_quarantine() {
    try {
        init_storage();
    } catch (const std::exception& error) {
        dialogs().show_error(window(), QStringLiteral("Quarantine"), qtext(error_text(error)));
        return;
    }
    const fs::path folder = storage_paths().QUARANTINE;
#ifndef _WIN32
    if (!find_executable("xdg-open")) {
        dialogs().show_info(window(), QStringLiteral("Quarantine"), qpath(folder));
        return;
    }
#endif
    std::string failure = open_folder(folder);
    if (!failure.empty()) {
        dialogs().show_error(window(), QStringLiteral("Quarantine"), qtext(failure));
    }
}

}  // namespace velmora
