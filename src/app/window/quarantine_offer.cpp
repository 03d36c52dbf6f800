// The quarantine offer, shared by the scan, the reports page and the monitors: the confirmation
// before files are moved in, then the moves. Nothing is ever moved without the user's "Yes".

#include <QStringList>

#include "app/pages/protect/protect_page.h"
#include "app/ui/text_convert.h"
#include "app/window/velmora_secure.h"
#include "common/path_text.h"
#include "storage/json_file.h"
#include "storage/quarantine.h"
#include "storage/report_history.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

// For 11 present files the question lists 8 paths and "… and 3 more"; the final message lists at
// most 5 failures.
constexpr std::size_t LISTED_PATHS = 8;
constexpr int LISTED_FAILURES = 5;

}  // namespace

void VelmoraSecure::offer_quarantine(const std::vector<QuarantineItem>& items, const QString& title) {
    std::vector<QuarantineItem> present;
    for (const auto& item : items) {
        // symlink_status does not follow links, so a link is offered even when its target is gone;
        // with the error code, a path that cannot be examined counts as absent instead of
        // throwing.
        std::error_code ec;
        if (fs::exists(fs::symlink_status(item.first, ec))) {
            present.push_back(item);
        }
    }
    // Nothing present means no question at all.
    if (present.empty()) {
        return;
    }
    QStringList lines;
    for (std::size_t i = 0; i < present.size() && i < LISTED_PATHS; ++i) {
        lines << QStringLiteral("• ") + qpath(present[i].first);
    }
    if (present.size() > LISTED_PATHS) {
        lines << QStringLiteral("… and %1 more").arg(present.size() - LISTED_PATHS);
    }
    QString question = QStringLiteral("%1 suspicious file(s) found:\n\n%2\n\nMove them to quarantine?")
                           .arg(present.size())
                           .arg(lines.join(QLatin1Char('\n')));
    if (!dialogs().ask_yes_no(this, title, question)) {
        return;
    }

    int moved = 0;
    QStringList failures;
    for (const auto& [path, digest] : present) {
        // Each file is moved on its own: an exception from one is collected with the file's name
        // and the loop goes on with the rest.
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
    // Any failure turns the result into a warning; the count of moved files is shown either way.
    if (!failures.isEmpty()) {
        message += QStringLiteral("\n\nCould not move:\n") +
                   failures.mid(0, LISTED_FAILURES).join(QLatin1Char('\n'));
        dialogs().show_warning(this, title, message);
    } else {
        dialogs().show_info(this, title, message);
    }
    // The protect page is refreshed after every confirmed offer, also when no file could be moved.
    protect_page().refresh_protect_page();
}

}  // namespace velmora
