// The cleaner page's widgets and commands; its reactions to the passes are in cleaner_reactions.cpp.

#include "app/pages/cleaner/cleaner_page.h"

#include <QCheckBox>
#include <QDialog>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/events/event_queue.h"
#include "app/events/worker_start.h"
#include "app/pages/cleaner/cleaner_state.h"
#include "app/ui/dialogs.h"
#include "app/ui/modal_dialog.h"
#include "app/ui/page_kit.h"
#include "app/ui/shell.h"
#include "app/ui/text_convert.h"
#include "app/ui/theme.h"
#include "cleaner/cleaner.h"
#include "storage/activity_log.h"
#include "storage/json_file.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

// The duplicate list is fixed to this many lines of the 9-point UI font plus 6 pixels. For
// example, a line spacing of 15 gives 5 * 15 + 6 = 81 pixels, whatever the number of results.
constexpr int LIST_LINES = 5;
// confirm_action uses this one text as both the window title and the heading of the two
// confirmation dialogs.
const QString CONFIRM_TITLE = QStringLiteral("Confirm cleanup");

// The report of one pass: its end carries the pass's number.
Report pass_report(const std::shared_ptr<EventQueue>& queue, std::uint64_t pass) {
    // The returned function holds its own copy of the queue's report, so it keeps working on the
    // worker thread after this call has returned.
    Report report = queue_report(queue);
    return [report, pass](UiEvent event) {
        // Only the two end events get the pass number, which the reactions compare with the
        // numbers in CleanerState. Found, cleaned and error events pass through untouched.
        if (auto* inspected = std::get_if<InspectDoneEvent>(&event)) {
            inspected->pass = pass;
        } else if (auto* cleaned = std::get_if<CleanDoneEvent>(&event)) {
            cleaned->pass = pass;
        }
        report(std::move(event));
    };
}

}  // namespace

// Only a reference to the state is kept, so the CleanerState must outlive the page. It is what
// carries running passes and duplicate results from one showing to the next.
CleanerPage::CleanerPage(Shell& shell, CleanerState& state) : Page(shell), state(state) {}

void CleanerPage::show() {
    QVBoxLayout* page_layout = begin_page();
    // inspect_cleaner below returns early while a pass is running, so this clear is what drops
    // entries for check boxes of an earlier showing in that case.
    clean_items.clear();

    auto* body = new QWidget(area());
    body->setObjectName(QStringLiteral("cleaner_page"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 32, 0, 0);
    column->setSpacing(0);
    page_layout->addWidget(body);
    page_layout->addStretch(1);

    page_header(column, body, QStringLiteral("Cleaner"),
                QStringLiteral("Bersihkan riwayat browser, dokumen terbaru, dan sampah. "
                               "Password, cookie, dan bookmark browser tetap aman."),
                38);

    // The categories: their check boxes arrive with the inspection's events.
    auto [categories_card, categories] = card(body, "clean_card");
    categories->addSpacing(20);
    categories->addWidget(role_label(QStringLiteral("Kategori pembersihan"), "card_title", categories_card));
    categories->addSpacing(8);
    clean_status = role_label(QStringLiteral("Memeriksa ukuran data…"), "description", categories_card);
    clean_status->setObjectName(QStringLiteral("clean_status"));
    categories->addWidget(clean_status);
    categories->addSpacing(12);
    auto* list = new QWidget(categories_card);
    list->setObjectName(QStringLiteral("clean_list"));
    list->setAttribute(Qt::WA_StyledBackground);
    list->setStyleSheet(with_colours(QStringLiteral("QWidget#clean_list { background: @panel; }")));
    auto* boxes = new QVBoxLayout(list);
    boxes->setContentsMargins(0, 0, 0, 0);
    boxes->setSpacing(1);
    // clean_list must be set before inspect_cleaner runs. Without it, inspect_cleaner starts
    // nothing and the found events have no list to add boxes to.
    clean_list = list;
    categories->addWidget(list);
    categories->addSpacing(12 + 8);
    auto* clean_buttons = new QHBoxLayout();
    clean_buttons->setSpacing(8);
    auto* again = page_button(QStringLiteral("↻  Periksa ulang"), "inspect_again", nullptr, categories_card);
    connect(again, &QPushButton::clicked, this, [this] { inspect_cleaner(); });
    clean_buttons->addWidget(again);
    auto* clean =
        page_button(QStringLiteral("Bersihkan yang dipilih"), "clean_selected", "Primary", categories_card);
    connect(clean, &QPushButton::clicked, this, [this] { clean_selected(); });
    clean_buttons->addWidget(clean);
    clean_buttons->addStretch(1);
    categories->addLayout(clean_buttons);
    categories->addSpacing(22);
    column->addLayout(card_row(categories_card, 24, 24));

    // While state.busy(), nothing new starts here. The list then fills only from the events of the
    // running pass that arrive from now on.
    inspect_cleaner();

    // Duplicate files: the list box starts empty, also when an earlier result is still kept.
    auto [duplicates_card, duplicates] = card(body, "duplicates_card");
    duplicates->addSpacing(16);
    duplicates->addWidget(role_label(QStringLiteral("Duplicate files"), "card_title", duplicates_card));
    duplicates->addSpacing(4);
    duplicates_status = role_label(QStringLiteral("Find identical files by SHA-256 before removing them."),
                                   "note", duplicates_card);
    duplicates_status->setObjectName(QStringLiteral("duplicates_status"));
    duplicates->addWidget(duplicates_status);
    duplicates->addSpacing(10);
    auto* listing = new QListWidget(duplicates_card);
    listing->setObjectName(QStringLiteral("duplicate_list"));
    listing->setAccessibleName(QStringLiteral("Duplicate files"));
    listing->setFrameShape(QFrame::NoFrame);
    listing->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    listing->setFixedHeight(LIST_LINES * QFontMetrics(ui_font(9)).lineSpacing() + 6);
    duplicate_list = listing;
    duplicates->addWidget(listing);
    duplicates->addSpacing(12);
    auto* duplicate_buttons = new QHBoxLayout();
    duplicate_buttons->setSpacing(8);
    auto* search =
        page_button(QStringLiteral("Find duplicates"), "find_duplicates", nullptr, duplicates_card);
    connect(search, &QPushButton::clicked, this, [this] { find_duplicates(); });
    duplicate_buttons->addWidget(search);
    auto* move = page_button(QStringLiteral("Move duplicates to Recycle Bin"), "delete_duplicates", "Danger",
                             duplicates_card);
    connect(move, &QPushButton::clicked, this, [this] { delete_duplicates(); });
    duplicate_buttons->addWidget(move);
    duplicate_buttons->addStretch(1);
    duplicates->addLayout(duplicate_buttons);
    duplicates->addSpacing(16);
    column->addLayout(card_row(duplicates_card, 0, 24));

    schedule_translation();
}

void CleanerPage::inspect_cleaner() {
    // One pass at a time; and without the page nobody would see the result (a cleaning pass that
    // ends after the page was left measures again only when the page is opened again).
    if (state.busy() || !clean_list) {
        return;
    }
    // Only direct QCheckBox children of the list are deleted; deleting a widget also takes it out
    // of its layout. The QPointers in clean_items turn null, and the map is emptied next.
    for (QCheckBox* box : clean_list->findChildren<QCheckBox*>(Qt::FindDirectChildrenOnly)) {
        delete box;
    }
    clean_items.clear();
    // The number is drawn before the worker starts so the report can carry it. A number used up by
    // a failed start is simply never matched by an end event.
    const std::uint64_t pass = state.next_pass();
    // The worker's lambda and state.inspection share this Cleaner, so it lives as long as either
    // still holds it.
    auto running = std::make_shared<Cleaner>(pass_report(shell_.event_queue(), pass));
    if (!start_cleaner_worker([running] { running->inspect(); })) {
        return;
    }
    // The record is written only after a successful start, so busy() never waits for an end event
    // that cannot come.
    state.inspection = {running, pass};
}

void CleanerPage::clean_selected() {
    if (state.cleaning) {
        return;  // the pass under way measures again when it ends
    }
    // Boxes whose QPointer has gone null are skipped. The set holds each category name once.
    std::set<std::string> selected;
    for (const auto& [name, box] : clean_items) {
        if (box && box->isChecked()) {
            selected.insert(name);
        }
    }
    // With nothing ticked, no dialog opens and only the status line changes.
    if (selected.empty()) {
        if (clean_status) {
            clean_status->setText(shown(QStringLiteral("Pilih setidaknya satu kategori terlebih dahulu.")));
        }
        return;
    }
    confirm_action(
        CONFIRM_TITLE,
        QStringLiteral("Delete the selected cleaner data?\nFiles currently in use may be skipped."),
        [this, selected] { _clean_selected_confirmed(selected); });
}

void CleanerPage::_clean_selected_confirmed(const std::set<std::string>& selected) {
    // One cleaning pass at a time. An inspection still running goes on; the two passes do not
    // wait for each other.
    if (state.cleaning) {
        return;
    }
    // Inspections and cleaning passes draw from the same counter, so a CleanDoneEvent's number can
    // never equal an inspection's number.
    const std::uint64_t pass = state.next_pass();
    auto running = std::make_shared<Cleaner>(pass_report(shell_.event_queue(), pass));
    if (start_cleaner_worker([running, selected] { running->clean(selected); })) {
        state.cleaning = {running, pass};
    }
}

void CleanerPage::find_duplicates() {
    QString chosen =
        dialogs().choose_folder(window(), QStringLiteral("Choose folder to scan for duplicates"), {});
    // An empty string means the folder dialog was cancelled; the earlier result and status stay.
    if (chosen.isEmpty()) {
        return;
    }
    // Each search has its own cleaner and posts its own result; the last to arrive is shown.
    auto search = std::make_shared<Cleaner>(queue_report(shell_.event_queue()));
    if (!start_cleaner_worker([search, folder = path_of(chosen)] { search->find_duplicates(folder); })) {
        return;
    }
    // The earlier result is dropped only after the worker has started, so a failed start leaves it
    // ready for delete_duplicates. The list widget keeps its rows until the DuplicatesDoneEvent
    // refills it.
    state.duplicate_files.clear();
    if (duplicates_status) {
        duplicates_status->setText(QStringLiteral("Scanning files and comparing SHA-256 hashes…"));
    }
}

bool CleanerPage::start_cleaner_worker(std::function<void()> work) {
    // start_worker reports success with an empty string; any other string is the reason for the
    // failure.
    std::string failure = start_worker(std::move(work));
    if (failure.empty()) {
        return true;
    }
    // Its end would never arrive: nothing is marked as running, and the user learns why.
    log_warning("Cannot start the cleaner: " + failure);
    dialogs().show_error(window(), QStringLiteral("Cleaner"), qtext(failure));
    return false;
}

void CleanerPage::delete_duplicates() {
    if (state.duplicate_files.empty()) {
        if (duplicates_status) {
            duplicates_status->setText(
                QStringLiteral("No duplicate files found. Run Find duplicates first."));
        }
        return;
    }
    // The files the question counts are the ones moved, even if another search ends meanwhile.
    std::vector<fs::path> confirmed = state.duplicate_files;
    confirm_action(CONFIRM_TITLE,
                   QStringLiteral("Move %1 duplicate file(s) to the Recycle Bin?\nThe first copy in each "
                                  "group will be kept.")
                       .arg(confirmed.size()),
                   [this, confirmed] {
                       // _delete_duplicates_confirmed reads its list from the state, so the copied
                       // list is written back there first.
                       state.duplicate_files = confirmed;
                       _delete_duplicates_confirmed();
                   });
}

void CleanerPage::_delete_duplicates_confirmed() {
    // Only moves for which move_to_recycle_bin returned true are counted. For example, 3 confirmed
    // files with one refused give "Moved 2".
    int removed = 0;
    try {
        // These moves run on the UI thread, one file after another, before the dialog's accept
        // handler returns.
        for (const fs::path& path : state.duplicate_files) {
            if (Cleaner::move_to_recycle_bin(path)) {
                ++removed;
            }
        }
    } catch (const std::exception& error) {
        // Only a trash folder that cannot be created ends the moves: the list and status stay.
        log_warning(std::string("Duplicates not moved to the trash: ") + error_text(error));
        dialogs().show_warning(window(), QStringLiteral("Cleaner"), qtext(error_text(error)));
        return;
    }
    // After the loop the whole list is cleared, including files whose move returned false.
    state.duplicate_files.clear();
    if (duplicate_list) {
        duplicate_list->clear();
    }
    if (duplicates_status) {
        duplicates_status->setText(
            QStringLiteral("Moved %1 duplicate file(s) to the Recycle Bin.").arg(removed));
    }
}

void CleanerPage::confirm_action(const QString& title, const QString& message, std::function<void()> action) {
    // Nothing is deleted or moved unless "Delete" is pressed; closing it any other way is "Cancel".
    ModalDialogSpec spec;
    spec.name = QStringLiteral("confirm");
    spec.title = title;
    spec.heading = title;
    spec.message = message;
    spec.accept_text = QStringLiteral("Delete");
    spec.width = 440;
    spec.height = 215;
    spec.message_width = 385;
    spec.top = 18;
    spec.gap = 12;
    spec.bottom = 18;
    ModalDialog built = build_modal_dialog(window(), spec);
    QDialog* dialog = built.dialog;
    // The Cancel button only rejects the dialog; no action is run.
    connect(built.cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(built.accept, &QPushButton::clicked, dialog, [dialog, action = std::move(action)] {
        std::function<void()> run = action;  // the dialog and this connection go first
        dialog->accept();
        if (run) {
            run();
        }
    });
    // The dialog is centred using the same width and height given in the spec.
    shell_.center_child_window(dialog, spec.width, spec.height);
    present_dialog(dialog);
}

}  // namespace velmora
