// Reactions to the cleaner's events. Each one tests first that the cleaner page's widgets still
// exist: events of a pass that outlives the page change only the cleaner's state.

#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QStringList>

#include "app/language/translation.h"
#include "app/language/translation_table.h"
#include "app/pages/cleaner/cleaner_page.h"
#include "app/pages/cleaner/cleaner_state.h"
#include "app/ui/dialogs.h"
#include "app/ui/shell.h"
#include "app/ui/text_convert.h"
#include "app/ui/theme.h"

namespace velmora {
namespace {

// The category name as the list shows it: four names have an English form.
QString display_name(const std::string& category, bool english) {
    if (english) {
        for (const TranslationPair& pair : category_names()) {
            if (pair.indonesian == category) {
                return qtext(pair.english);
            }
        }
    }
    return qtext(category);
}

}  // namespace

void CleanerPage::on_event(const FoundEvent& event) {
    if (!clean_list) {
        return;
    }
    const QString text =
        display_name(event.category, english()) + QStringLiteral("  (") + _format_size(event.size) + ')';
    // Two inspections can overlap (one still measuring when a short cleaning pass ends and measures
    // again); their events do not say which one sent them. A category has one box: the newer size
    // replaces the older one, and the user's tick stays.
    if (auto it = clean_items.find(event.category); it != clean_items.end() && it->second) {
        it->second->setText(text);
        return;
    }
    auto* box = new QCheckBox(text, clean_list);
    box->setObjectName(QStringLiteral("clean_item"));
    set_role(box, "category");
    box->setChecked(true);
    box->setCursor(Qt::PointingHandCursor);
    clean_list->layout()->addWidget(box);
    clean_items[event.category] = box;
}

void CleanerPage::on_event(const InspectDoneEvent& event) {
    // Only the end of the newest inspection ends the record; an older one's end changes nothing.
    if (!state.inspection || event.pass != state.inspection.number) {
        return;
    }
    state.inspection = {};
    if (clean_status) {
        clean_status->setText(shown(QStringLiteral("Pilih kategori, lalu klik Bersihkan yang dipilih.")));
    }
}

void CleanerPage::on_event(const CleanedEvent&) {}

void CleanerPage::on_event(const CleanerErrorEvent& event) {
    state.cleaner_errors.push_back(event.category + ": " + event.error);
}

void CleanerPage::on_event(const CleanDoneEvent& event) {
    if (state.cleaning && event.pass == state.cleaning.number) {
        state.cleaning = {};
    }
    std::vector<std::string> errors;
    errors.swap(state.cleaner_errors);
    if (clean_status) {
        QString text = QStringLiteral("Selesai membersihkan %1 kategori.").arg(event.cleaned);
        if (!errors.empty()) {
            text += QStringLiteral(" %1 kategori belum bersih penuh.").arg(errors.size());
        }
        clean_status->setText(text);
    }
    if (!errors.empty()) {
        QStringList lines;
        for (const std::string& line : errors) {
            lines << qtext(line);
        }
        dialogs().show_warning(window(), QStringLiteral("Cleaner"), lines.join(QLatin1Char('\n')));
    }
    // The new sizes, only while the page is open (inspect_cleaner checks); an inspection that began
    // before the cleaning measured the old ones, so a new one takes its place.
    if (clean_list) {
        state.inspection = {};
    }
    inspect_cleaner();
}

void CleanerPage::on_event(const DuplicatesDoneEvent& event) {
    state.duplicate_files = event.duplicates;
    if (!duplicates_status) {
        return;
    }
    // A search that failed tells what failed; the list holds what it found before.
    duplicates_status->setText(
        !event.error.empty()
            ? qtext(event.error)
            : QStringLiteral("Found %1 duplicate file(s). The first copy in each group is kept.")
                  .arg(state.duplicate_files.size()));
    if (duplicate_list) {
        duplicate_list->clear();
        for (const auto& path : state.duplicate_files) {
            duplicate_list->addItem(QStringLiteral("  ") + qpath(path));
        }
    }
}

}  // namespace velmora
