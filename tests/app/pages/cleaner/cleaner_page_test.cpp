// The cleaner page: the categories measured and listed in both languages, cleaning after the
// confirmation with its warnings, the duplicate finder and the move of the copies into the test's
// own trash, and events that arrive after the page was left. Every category lives in the test's home.

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "app/events/event_queue.h"
#include "app/ui/text_convert.h"
#include "cleaner/cleaner.h"
#include "common/path_text.h"
#include "refused_threads.h"
#include "storage/preferences.h"
#include "window_fixture.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

// Every category path lies under the test's home, so measuring and cleaning touch only files the
// test wrote.
class CleanerPageTest : public WindowTest {
  protected:
    // The base for both the recent-documents list and the trash.
    fs::path share() const { return home() / ".local" / "share"; }
    // The folder whose contents the trash category empties, and where the duplicate move puts its
    // files.
    fs::path trash() const { return share() / "Trash" / "files"; }
    fs::path chrome() const { return home() / ".config" / "google-chrome"; }
    fs::path firefox() const { return home() / ".mozilla" / "firefox"; }
    fs::path temp() const { return home() / ".cache" / "velmora-temp"; }

    // Writes a file, with its folders.
    static void put(const fs::path& path, std::string_view content) {
        // Parent folders are made first, so a file deep under folders that do not exist yet is
        // written in one call.
        fs::create_directories(path.parent_path());
        write_file(path, content);
    }

    // Opens the page from the rail and waits for its first inspection to end.
    VelmoraSecure& open_cleaner() {
        VelmoraSecure& w = open_window();
        w.set_active_nav(QStringLiteral("Cleaner"));
        // show_cleaner starts an inspection at once, so the state is already busy when it returns;
        // the wait then polls until it is not.
        w.show_cleaner();
        EXPECT_TRUE(w.cleaner_state().busy());
        wait_for_inspection();
        return w;
    }
    void wait_for_inspection() {
        VelmoraSecure& w = window();
        // Runs the event loop until the state is no longer busy, by which time the inspection's
        // results have reached the page through the event queue.
        EXPECT_TRUE(qt_wait_until([&] { return !w.cleaner_state().busy(); }));
    }

    template <typename T>
    T* find(const QString& name) {
        // Searches the whole window by object name, not only the page area.
        return window().findChild<T*>(name);
    }
    QPushButton* button(const char* name) { return find<QPushButton>(QLatin1String(name)); }
    // Read through the page's pointer, so it needs the page shown; leaving the page clears these
    // pointers, as the leave test checks.
    QString clean_status() { return window().cleaner_page().clean_status->text(); }
    QString duplicates_status() { return window().cleaner_page().duplicates_status->text(); }

    // The category check boxes in list order.
    std::vector<QCheckBox*> boxes() {
        std::vector<QCheckBox*> out;
        // With no list (page not shown or not yet built) the result is empty.
        if (window().cleaner_page().clean_list) {
            for (QCheckBox* box :
                 window().cleaner_page().clean_list->findChildren<QCheckBox*>(Qt::FindDirectChildrenOnly)) {
                out.push_back(box);
            }
        }
        return out;
    }
    QStringList box_texts() {
        QStringList out;
        for (QCheckBox* box : boxes()) {
            out << box->text();
        }
        return out;
    }
    void tick_only(std::initializer_list<const char*> names) {
        // Every entry of clean_items is set ticked exactly when its key is in names, so an empty
        // list unticks all of them.
        for (auto& [name, box] : window().cleaner_page().clean_items) {
            bool wanted = false;
            for (const char* n : names) {
                wanted = wanted || name == n;
            }
            box->setChecked(wanted);
        }
    }

    // The confirmation on screen, or null.
    QDialog* confirmation() {
        // More than one dialog with this name can exist while a closed one waits for deletion, so
        // only a visible one counts.
        for (QDialog* dialog : window().findChildren<QDialog*>(QStringLiteral("confirm_dialog"))) {
            if (dialog->isVisible()) {
                return dialog;
            }
        }
        return nullptr;
    }
    void answer(const char* choice) {
        QDialog* dialog = confirmation();
        ASSERT_NE(dialog, nullptr);
        // choice is the button's object name, confirm_accept or confirm_cancel.
        dialog->findChild<QPushButton*>(QLatin1String(choice))->click();
        // The dialog is deleted later; flushing deferred deletes removes it, so confirmation() is
        // null right after.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(confirmation(), nullptr);
    }

    // Lets the drain run until the queue is empty (events posted by the test itself).
    void drain_posted() {
        // Waits until the drain has taken every queued event, then runs what it scheduled, so the
        // events' effects on the page are done before the checks.
        ASSERT_TRUE(qt_wait_until([&] { return window().events->size() == 0; }));
        ASSERT_TRUE(qt_run_scheduled());
    }

    QStringList list_lines() {
        QStringList out;
        for (int i = 0; i < window().cleaner_page().duplicate_list->count(); ++i) {
            out << window().cleaner_page().duplicate_list->item(i)->text();
        }
        return out;
    }

    // Runs a search of `folder` from the page and waits for its result.
    void search_duplicates(const fs::path& folder) {
        // The scripted folder dialog answers with the queued path, so it must be queued before the
        // click that opens the dialog.
        script->paths.push_back(qpath(folder));
        button("find_duplicates")->click();
        // The status changes at the click, before any result arrives.
        EXPECT_EQ(duplicates_status(), QStringLiteral("Scanning files and comparing SHA-256 hashes…"));
        // Each finished search sets a status starting "Found ", even when it found no copies.
        ASSERT_TRUE(qt_wait_until([&] { return duplicates_status().startsWith(QStringLiteral("Found ")); }));
    }
};

TEST_F(CleanerPageTest, BuildsBothCardsAndListsEveryCategoryTicked) {
    // Set before the window opens, so the window starts in Indonesian.
    set_preference("language", "Indonesia");
    VelmoraSecure& w = open_window();
    w.set_active_nav(QStringLiteral("Cleaner"));
    w.show_cleaner();
    // While measuring, the status shows the checking text.
    EXPECT_EQ(clean_status(), QStringLiteral("Memeriksa ukuran data…"));
    wait_for_inspection();

    // With an empty home every category measures 0.0 B. Two spaces separate a name from its size
    // in brackets.
    EXPECT_EQ(
        box_texts(),
        QStringList({QStringLiteral("Chrome history  (0.0 B)"), QStringLiteral("Edge history  (0.0 B)"),
                     QStringLiteral("Firefox history  (0.0 B)"), QStringLiteral("Dokumen terbaru  (0.0 B)"),
                     QStringLiteral("Sampah  (0.0 B)"), QStringLiteral("File sementara  (0.0 B)")}));
    EXPECT_EQ(w.cleaner_page().clean_items.size(), 6u);
    for (QCheckBox* box : boxes()) {
        EXPECT_TRUE(box->isChecked()) << utf8(box->text());
        EXPECT_EQ(box->property("role"), QStringLiteral("category"));
        // The text before "  (" is the key in clean_items, so in Indonesian the shown name and the
        // key match and each key maps to its own box.
        EXPECT_EQ(w.cleaner_page().clean_items[utf8(box->text().section(QStringLiteral("  ("), 0, 0))], box);
    }
    EXPECT_EQ(clean_status(), QStringLiteral("Pilih kategori, lalu klik Bersihkan yang dipilih."));
    // The duplicate card's hint stays in English.
    EXPECT_EQ(duplicates_status(), QStringLiteral("Find identical files by SHA-256 before removing them."));
    // The variant property selects a button style; the inspect button has none, so it reads as an
    // empty QVariant.
    EXPECT_EQ(button("clean_selected")->property("variant"), QStringLiteral("Primary"));
    EXPECT_EQ(button("delete_duplicates")->property("variant"), QStringLiteral("Danger"));
    EXPECT_EQ(button("inspect_again")->property("variant"), QVariant());
    EXPECT_EQ(w.cleaner_page().duplicate_list->count(), 0);
}

// One language's expectations for the parameterised inspection test.
struct LanguageCase {
    const char* language;
    std::vector<const char*> expected;  // the category list
    std::vector<const char*> texts;     // some of the page's texts after the translation pass
};

// Lets gtest print a case by its language name.
void PrintTo(const LanguageCase& c, std::ostream* out) {
    *out << c.language;
}

class CleanerPageLanguages : public CleanerPageTest, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(CleanerPageLanguages, InspectionFillsTheListWithNamesAndSizes) {
    set_preference("language", GetParam().language);
    // 1024 bytes show as "1.0 KB".
    put(chrome() / "Default" / "History", std::string(1024, 'h'));
    // If the bookmarks file counted, the total would read 5.0 KB instead of 1.0 KB.
    put(chrome() / "Default" / "Bookmarks", std::string(4096, 'b'));  // not a location: not counted
    put(firefox() / "abc.default" / "places.sqlite", std::string(2048, 'p'));
    put(share() / "recently-used.xbel", std::string(512, 'r'));
    // 1536 / 1024 gives "1.5 KB".
    put(trash() / "old.txt", std::string(1536, 't'));
    // 3 * 1024 * 1024 = 3145728 bytes show as "3.0 MB".
    put(temp() / "part" / "chunk", std::string(3 * 1024 * 1024, 'c'));

    open_cleaner();
    QStringList expected;
    for (const char* text : GetParam().expected) {
        expected << QString::fromUtf8(text);
    }
    EXPECT_EQ(box_texts(), expected);
    QStringList texts;
    for (QLabel* label : window().page->findChildren<QLabel*>()) {
        texts << label->text();
    }
    for (QPushButton* b : window().page->findChildren<QPushButton*>()) {
        texts << b->text();
    }
    for (const char* text : GetParam().texts) {
        EXPECT_TRUE(texts.contains(QString::fromUtf8(text))) << text;
    }

    // Pressed again, the list is measured afresh and rebuilt, not appended to.
    std::filesystem::remove(trash() / "old.txt");
    // The click clears the list at once (no boxes right after it), then the new inspection fills
    // it again.
    button("inspect_again")->click();
    EXPECT_TRUE(boxes().empty());
    wait_for_inspection();
    ASSERT_EQ(boxes().size(), 6u);
    // Index 4 is the trash category; with its only file gone it shows 0.0 B, so the sizes were
    // measured afresh.
    EXPECT_TRUE(boxes()[4]->text().endsWith(QStringLiteral("  (0.0 B)")));
}

// Each instance is named after its language string.
INSTANTIATE_TEST_SUITE_P(
    BothLanguages, CleanerPageLanguages,
    ::testing::Values(
        LanguageCase{
            "Indonesia",
            {"Chrome history  (1.0 KB)", "Edge history  (0.0 B)", "Firefox history  (2.0 KB)",
             "Dokumen terbaru  (512.0 B)", "Sampah  (1.5 KB)", "File sementara  (3.0 MB)"},
            {"Cleaner", "Kategori pembersihan", "↻  Periksa ulang", "Bersihkan yang dipilih",
             "Duplicate files", "Find duplicates", "Move duplicates to Recycle Bin",
             "Bersihkan riwayat browser, dokumen terbaru, dan sampah. Password, cookie, dan bookmark "
             "browser tetap aman."}},
        LanguageCase{"English",
                     {"Chrome history  (1.0 KB)", "Edge history  (0.0 B)", "Firefox history  (2.0 KB)",
                      "Recent documents  (512.0 B)", "Trash  (1.5 KB)", "Temporary files  (3.0 MB)"},
                     {"Cleaner", "Cleanup categories", "↻  Check again", "Clean selected", "Duplicate files",
                      "Find duplicates", "Move duplicates to Recycle Bin",
                      "Clean browser history, recent documents, and trash. Browser passwords, cookies, and "
                      "bookmarks are kept."}}),
    [](const auto& info) { return std::string(info.param.language); });

TEST_F(CleanerPageTest, AnOverlappingInspectionGivesEachCategoryOneBox) {
    VelmoraSecure& w = open_cleaner();
    const std::size_t listed = boxes().size();
    ASSERT_GT(listed, 0u);
    // Unticked first, to show that a late measure keeps the user's choice.
    w.cleaner_page().clean_items.at("Sampah")->setChecked(false);
    // The late measure of an inspection that ran beside the one that built this list.
    w.events->put(FoundEvent{"Sampah", std::vector<fs::path>{trash()}, 2048});
    drain_posted();
    EXPECT_EQ(boxes().size(), listed);
    // A window-wide count of boxes named clean_item equal to the list's count shows no second box
    // was made.
    EXPECT_EQ(w.findChildren<QCheckBox*>(QStringLiteral("clean_item")).size(), listed);
    QCheckBox* trash_box = w.cleaner_page().clean_items.at("Sampah");
    EXPECT_EQ(trash_box->text(), QStringLiteral("Trash  (2.0 KB)"));
    EXPECT_FALSE(trash_box->isChecked());
}

TEST_F(CleanerPageTest, EventsAfterLeavingThePageChangeNoWidget) {
    VelmoraSecure& w = open_cleaner();
    ASSERT_EQ(w.cleaner_page().clean_items.size(), 6u);
    // Leaving the page clears its widget pointers, which the next two checks confirm.
    w.set_active_nav(QStringLiteral("Protect"));
    w.show_protect();
    EXPECT_FALSE(w.cleaner_page().clean_list);
    EXPECT_FALSE(w.cleaner_page().clean_status);

    // Events that arrive with the page gone: an unknown category gets no entry or box, and the end
    // of an inspection builds nothing.
    w.events->put(FoundEvent{"Injected", std::vector<fs::path>{home() / "x"}, 10});
    w.events->put(InspectDoneEvent{});
    // The end of a search still updates the state, though there is no list to show it in.
    w.events->put(DuplicatesDoneEvent{{home() / "copy.bin"}, {}});
    drain_posted();
    EXPECT_EQ(w.cleaner_page().clean_items.count("Injected"), 0u);
    EXPECT_TRUE(w.findChildren<QCheckBox*>(QStringLiteral("clean_item")).empty());
    EXPECT_EQ(w.cleaner_state().duplicate_files,
              std::vector<fs::path>{home() / "copy.bin"});  // kept for the next visit
    // Nothing after leaving the page opened a dialog.
    EXPECT_TRUE(script->calls.empty());

    // A cleaning pass that ends meanwhile clears the pass, still warns, and measures nothing.
    const std::uint64_t pass = w.cleaner_state().next_pass();
    w.cleaner_state().cleaning = {std::make_shared<Cleaner>(discard_events()), pass};
    // An error sent before the end is kept, shown as one "category: message" warning when the end
    // arrives, and then cleared.
    w.events->put(CleanerErrorEvent{"Sampah", "Permission denied"});
    w.events->put(CleanDoneEvent{0, pass});
    drain_posted();
    EXPECT_FALSE(w.cleaner_state().busy());
    ASSERT_EQ(script->of("warning").size(), 1u);
    EXPECT_EQ(script->of("warning")[0].title, QStringLiteral("Cleaner"));
    EXPECT_EQ(script->of("warning")[0].text, QStringLiteral("Sampah: Permission denied"));
    EXPECT_TRUE(w.cleaner_state().cleaner_errors.empty());

    // Back on the page the earlier result is still offered, although the list box starts empty.
    w.show_cleaner();
    EXPECT_EQ(w.cleaner_page().duplicate_list->count(), 0);
    // The stored duplicate_files are what the move offers, so the confirmation appears although
    // the list box is empty.
    button("delete_duplicates")->click();
    ASSERT_NE(confirmation(), nullptr);
    answer("confirm_cancel");
    wait_for_inspection();
}

TEST_F(CleanerPageTest, ReopenedDuringACleaningPassTheListWaitsForItsEnd) {
    VelmoraSecure& w = open_cleaner();
    // A pass still running from an earlier visit.
    auto running = std::make_shared<Cleaner>(discard_events());
    const std::uint64_t pass = w.cleaner_state().next_pass();
    w.cleaner_state().cleaning = {running, pass};
    w.show_protect();
    // Reopening while the pass runs builds no list and starts no inspection.
    w.show_cleaner();
    EXPECT_TRUE(boxes().empty());
    EXPECT_TRUE(w.cleaner_page().clean_items.empty());
    EXPECT_FALSE(w.cleaner_state().inspection);  // no inspection of its own
    // Asking for a new inspection is also refused while the pass runs.
    button("inspect_again")->click();
    EXPECT_FALSE(w.cleaner_state().inspection);
    EXPECT_TRUE(boxes().empty());

    QString status_at_warning;
    // on_call runs when a dialog is called, so this records the status at the moment the warning
    // appears, which shows the status is set before the warning.
    script->on_call = [&](const DialogCall&) { status_at_warning = clean_status(); };
    w.events->put(CleanerErrorEvent{"Edge history", "2 item sedang dipakai dan dilewati."});
    // Done with 2 categories, of which one has an error, gives "2 done, 1 not fully clean".
    w.events->put(CleanDoneEvent{2, pass});
    ASSERT_TRUE(qt_wait_until([&] { return !w.cleaner_state().cleaning; }));
    EXPECT_EQ(status_at_warning,
              QStringLiteral("Selesai membersihkan 2 kategori. 1 kategori belum bersih penuh."));
    ASSERT_EQ(script->of("warning").size(), 1u);
    EXPECT_EQ(script->of("warning")[0].text,
              QStringLiteral("Edge history: 2 item sedang dipakai dan dilewati."));
    // The next inspection: still running, or on a busy window already done within the same drain.
    EXPECT_TRUE(w.cleaner_state().inspection || boxes().size() == 6u);
    wait_for_inspection();
    EXPECT_EQ(boxes().size(), 6u);
}

TEST_F(CleanerPageTest, NothingTickedOrNothingFoundSaysSoWithoutADialog) {
    VelmoraSecure& w = open_cleaner();
    // With every box unticked the page answers in its status and opens no confirmation.
    tick_only({});
    button("clean_selected")->click();
    // In the window's language, English here.
    EXPECT_EQ(clean_status(), QStringLiteral("Select at least one category first."));
    EXPECT_EQ(confirmation(), nullptr);

    // With no stored duplicates the move answers in its status and opens no confirmation.
    button("delete_duplicates")->click();
    EXPECT_EQ(duplicates_status(), QStringLiteral("No duplicate files found. Run Find duplicates first."));
    EXPECT_EQ(confirmation(), nullptr);

    // A search that finds nothing, then the move: the same answer.
    put(root_ / "unique" / "a.txt", "one");
    put(root_ / "unique" / "b.txt", "two");
    search_duplicates(root_ / "unique");
    EXPECT_EQ(duplicates_status(),
              QStringLiteral("Found 0 duplicate file(s). The first copy in each group is kept."));
    EXPECT_EQ(w.cleaner_page().duplicate_list->count(), 0);
    button("delete_duplicates")->click();
    EXPECT_EQ(duplicates_status(), QStringLiteral("No duplicate files found. Run Find duplicates first."));
    EXPECT_EQ(confirmation(), nullptr);

    // A cancelled folder choice starts nothing.
    const QString before = duplicates_status();
    // No path is queued for the scripted folder dialog here, so the choice gives no folder.
    button("find_duplicates")->click();
    EXPECT_EQ(script->of("folder").back().title, QStringLiteral("Choose folder to scan for duplicates"));
    EXPECT_EQ(duplicates_status(), before);
}

TEST_F(CleanerPageTest, WorkersWhoseThreadCannotStartLeaveNothingWaiting) {
    put(trash() / "old.txt", "x");
    VelmoraSecure& w = open_cleaner();
    put(root_ / "copies" / "a.txt", "same");
    put(root_ / "copies" / "b.txt", "same");
    search_duplicates(root_ / "copies");
    // a.txt and b.txt match, which makes one group with one listed copy.
    const QStringList listed = list_lines();
    ASSERT_EQ(listed.size(), 1);
    const QString found = duplicates_status();
    {
        // While this object is in scope, new threads fail to start; where that cannot be arranged,
        // the test is skipped.
        RefusedThreads refused;
        if (!refused.active()) {
            GTEST_SKIP() << "this system does not let the test refuse threads";
        }
        // Both the inspection and the search are clicked while threads are refused.
        button("inspect_again")->click();
        tick_only({});
        script->paths.push_back(qpath(root_ / "copies"));
        button("find_duplicates")->click();
    }
    auto errors = script->of("error");
    // One error for each worker that could not start.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].title, QStringLiteral("Cleaner"));
    // No pass is marked as running, so the next one is not refused.
    EXPECT_FALSE(w.cleaner_state().busy());
    // The search that never ran leaves the last result in place.
    EXPECT_EQ(duplicates_status(), found);
    EXPECT_EQ(list_lines(), listed);
    EXPECT_EQ(w.cleaner_state().duplicate_files.size(), 1u);

    // With the scope left, threads start again and the inspection runs.
    button("inspect_again")->click();
    ASSERT_TRUE(w.cleaner_state().busy());
    wait_for_inspection();
    EXPECT_FALSE(boxes().empty());
}

TEST_F(CleanerPageTest, AFailedCategoryIsWarnedAboutAfterThePassWhichMeasuresAgain) {
    // A damaged Firefox database fails its category; the trash is emptied.
    put(firefox() / "abc.default" / "places.sqlite", "this is not a database, only some text");
    put(trash() / "old.txt", std::string(1536, 't'));
    VelmoraSecure& w = open_cleaner();
    // Only these two keys are ticked, so the other four categories are left alone.
    tick_only({"Firefox history", "Sampah"});

    button("clean_selected")->click();
    QDialog* dialog = confirmation();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Confirm cleanup"));
    EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);
    // The dialog is 440 x 215 and centred on the window, with each offset clamped at 0. For a 1000
    // x 700 window the dialog sits at x + 280, y + 242.
    EXPECT_EQ(dialog->size(), QSize(440, 215));
    QRect main = w.geometry();
    EXPECT_EQ(dialog->geometry().topLeft(), QPoint(main.x() + std::max(0, (main.width() - 440) / 2),
                                                   main.y() + std::max(0, (main.height() - 215) / 2)));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("confirm_heading"))->text(),
              QStringLiteral("Confirm cleanup"));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("confirm_message"))->text(),
              QStringLiteral("Delete the selected cleaner data?\nFiles currently in use may be skipped."));
    EXPECT_EQ(dialog->findChild<QPushButton*>(QStringLiteral("confirm_accept"))->property("variant"),
              QStringLiteral("Danger"));
    EXPECT_EQ(dialog->findChild<QPushButton*>(QStringLiteral("confirm_cancel"))->property("variant"),
              QStringLiteral("Ghost"));
    // Nothing has started before the dialog is answered.
    EXPECT_FALSE(w.cleaner_state().busy());  // nothing starts before "Delete"

    // What the user sees behind the warning.
    QString status_at_warning;
    // Records the status that is on screen while the warning is shown.
    script->on_call = [&](const DialogCall&) { status_at_warning = clean_status(); };
    answer("confirm_accept");
    // Busy at once after the answer.
    EXPECT_TRUE(w.cleaner_state().busy());
    ASSERT_TRUE(qt_wait_until([&] { return !script->of("warning").empty(); }));

    // The close-the-browser hint is expected only when the browser_running check says so, which
    // keeps the test valid with or without the browser open.
    const std::string hint =
        Cleaner::browser_running("Firefox history") ? " Tutup browser lalu coba lagi." : "";
    const DialogCall warning = script->of("warning")[0];
    EXPECT_EQ(warning.title, QStringLiteral("Cleaner"));
    EXPECT_EQ(warning.text, qtext("Firefox history: 1 item sedang dipakai dan dilewati." + hint));
    EXPECT_EQ(status_at_warning,
              QStringLiteral("Selesai membersihkan 1 kategori. 1 kategori belum bersih penuh."));
    // The trash was emptied, but the failing category left its file in place.
    EXPECT_FALSE(fs::exists(trash() / "old.txt"));
    EXPECT_TRUE(fs::exists(firefox() / "abc.default" / "places.sqlite"));

    // Measured again: the emptied trash now shows no bytes.
    wait_for_inspection();
    ASSERT_EQ(boxes().size(), 6u);
    EXPECT_TRUE(boxes()[4]->text().endsWith(QStringLiteral("  (0.0 B)")));
    EXPECT_EQ(script->of("warning").size(), 1u);
    // Only the single warning, and the stored errors are cleared after it was shown.
    EXPECT_TRUE(w.cleaner_state().cleaner_errors.empty());
}

TEST_F(CleanerPageTest, CancelledCleaningTouchesNothing) {
    put(trash() / "old.txt", "keep me");
    VelmoraSecure& w = open_cleaner();
    const QString status = clean_status();
    button("clean_selected")->click();
    ASSERT_NE(confirmation(), nullptr);
    answer("confirm_cancel");
    // Lets posted work run for 250 ms before checking that nothing started.
    qt_process_for(std::chrono::milliseconds(250));
    EXPECT_FALSE(w.cleaner_state().busy());
    EXPECT_EQ(clean_status(), status);
    EXPECT_EQ(read_file(trash() / "old.txt"), "keep me");

    // Closing it from its title bar is the same.
    button("clean_selected")->click();
    ASSERT_NE(confirmation(), nullptr);
    // Closing from the title bar counts as cancelling.
    confirmation()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    qt_process_for(std::chrono::milliseconds(250));
    EXPECT_FALSE(w.cleaner_state().busy());
    EXPECT_EQ(read_file(trash() / "old.txt"), "keep me");
}

TEST_F(CleanerPageTest, CleaningEveryCategoryKeepsEveryProtectedFileByteForByte) {
    // History to go, and beside it what must stay: passwords, cookies, bookmarks, settings.
    const std::vector<fs::path> history = {chrome() / "Default" / "History",
                                           chrome() / "Default" / "Visited Links",
                                           chrome() / "Profile 1" / "Top Sites",
                                           share() / "recently-used.xbel",
                                           trash() / "old.txt",
                                           temp() / "part" / "Preferences"};
    // A protected name kept right inside the trash or temp folder (trash/Bookmarks,
    // temp/Preferences) is expected to stay, while temp/part/Preferences, one folder deeper, is in
    // the list above and is expected to go.
    const std::vector<fs::path> kept = {chrome() / "Default" / "Cookies",
                                        chrome() / "Default" / "Login Data",
                                        chrome() / "Default" / "Bookmarks",
                                        chrome() / "Default" / "Preferences",
                                        chrome() / "Default" / "Web Data",
                                        chrome() / "Profile 1" / "Secure Preferences",
                                        chrome() / "Local State",
                                        trash() / "Bookmarks",
                                        trash() / "logins.json",
                                        temp() / "Preferences",
                                        root_ / "elsewhere" / "keep" / "data.txt"};
    for (const auto& path : history) {
        put(path, "history of " + path_to_text(path));
    }
    for (const auto& path : kept) {
        // A NUL and two high bytes in the content mean any rewrite or text conversion fails the
        // byte-for-byte check.
        put(path, "protected bytes of " + path_to_text(path) + std::string(1, '\0') + "\xff\xfe");
    }
    // A link from the trash to a folder outside. The link must go while the file behind it stays,
    // so cleaning removes the link without following it.
    fs::create_directory_symlink(root_ / "elsewhere" / "keep", trash() / "link-to-elsewhere");
    std::map<fs::path, std::string> before;
    for (const auto& path : kept) {
        before[path] = read_file(path);
    }

    VelmoraSecure& w = open_cleaner();
    button("clean_selected")->click();
    answer("confirm_accept");
    // The pass ends, then the next inspection starts and ends.
    ASSERT_TRUE(w.cleaner_state().cleaning);
    ASSERT_TRUE(qt_wait_until([&] { return !w.cleaner_state().cleaning; }));
    wait_for_inspection();

    EXPECT_TRUE(script->of("warning").empty());
    for (const auto& path : history) {
        // symlink_status also counts a link whose target is gone, so a leftover link fails this
        // check.
        EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << path;
    }
    for (const auto& path : kept) {
        ASSERT_TRUE(fs::exists(path)) << path;
        EXPECT_EQ(read_file(path), before[path]) << path;
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(trash() / "link-to-elsewhere")));
    // The trash and temp folders themselves remain; only their contents go.
    EXPECT_TRUE(fs::is_directory(trash()));
    EXPECT_TRUE(fs::is_directory(temp()));
    EXPECT_EQ(clean_status(), QStringLiteral("Select categories, then click Clean selected."));
}

TEST_F(CleanerPageTest, DuplicatesAreListedAndMovedToThePrivateTrashOnlyAfterDelete) {
    const fs::path folder = root_ / "photos";
    // Two groups are made: three files with the same content and two with another. unique.txt is
    // in neither group.
    put(folder / "A.bin", "same content");
    put(folder / "a" / "x.bin", "same content");
    put(folder / "b" / "x.bin", "same content");
    put(folder / "other.txt", "another text");
    put(folder / "other copy.txt", "another text");
    put(folder / "unique.txt", "only once here");
    VelmoraSecure& w = open_cleaner();

    search_duplicates(folder);
    EXPECT_EQ(duplicates_status(),
              QStringLiteral("Found 3 duplicate file(s). The first copy in each group is kept."));
    // Within each group, the path that sorts first is kept and the others are listed.
    std::vector<fs::path> listed = w.cleaner_state().duplicate_files;
    ASSERT_EQ(listed.size(), 3u);
    QStringList lines;
    for (const auto& path : listed) {
        // Each list line is two spaces followed by the path.
        lines << QStringLiteral("  ") + qpath(path);
    }
    EXPECT_EQ(list_lines(), lines);
    // A.bin sorts before a/x.bin and stays; "other copy.txt" sorts before "other.txt" and stays.
    EXPECT_EQ(listed,
              (std::vector<fs::path>{folder / "a" / "x.bin", folder / "b" / "x.bin", folder / "other.txt"}));

    // "No" first: nothing moves, the list stays.
    button("delete_duplicates")->click();
    ASSERT_NE(confirmation(), nullptr);
    EXPECT_EQ(
        confirmation()->findChild<QLabel*>(QStringLiteral("confirm_message"))->text(),
        QStringLiteral(
            "Move 3 duplicate file(s) to the Recycle Bin?\nThe first copy in each group will be kept."));
    answer("confirm_cancel");
    for (const auto& path : listed) {
        EXPECT_TRUE(fs::exists(path)) << path;
    }
    // Cancelling does not even create the trash folder.
    EXPECT_FALSE(fs::exists(trash()));
    EXPECT_EQ(w.cleaner_state().duplicate_files, listed);
    EXPECT_EQ(list_lines(), lines);

    // One copy vanishes before the move: it is not counted, the other two go to the trash.
    fs::remove(folder / "b" / "x.bin");
    button("delete_duplicates")->click();
    answer("confirm_accept");
    EXPECT_EQ(duplicates_status(), QStringLiteral("Moved 2 duplicate file(s) to the Recycle Bin."));
    EXPECT_TRUE(w.cleaner_state().duplicate_files.empty());
    EXPECT_EQ(w.cleaner_page().duplicate_list->count(), 0);
    EXPECT_FALSE(fs::exists(folder / "a" / "x.bin"));
    EXPECT_FALSE(fs::exists(folder / "other.txt"));
    for (const char* stays : {"A.bin", "other copy.txt", "unique.txt"}) {
        EXPECT_TRUE(fs::exists(folder / stays)) << stays;
    }
    std::set<std::string> in_trash;
    for (const auto& entry : fs::directory_iterator(trash())) {
        in_trash.insert(path_to_text(entry.path().filename()));
    }
    // The moved files keep their own names in the trash.
    EXPECT_EQ(in_trash, (std::set<std::string>{"x.bin", "other.txt"}));
    EXPECT_EQ(read_file(trash() / "x.bin"), "same content");
    EXPECT_EQ(read_file(trash() / "other.txt"), "another text");
}

TEST_F(CleanerPageTest, TheLastSearchToEndIsTheOneShown) {
    VelmoraSecure& w = open_cleaner();
    // Two results queued in order: the later one replaces the earlier in the state, the list and
    // the status.
    w.events->put(DuplicatesDoneEvent{{home() / "first.bin"}, {}});
    w.events->put(DuplicatesDoneEvent{{home() / "second.bin", home() / "third.bin"}, {}});
    drain_posted();
    EXPECT_EQ(w.cleaner_state().duplicate_files,
              (std::vector<fs::path>{home() / "second.bin", home() / "third.bin"}));
    EXPECT_EQ(list_lines(), QStringList({QStringLiteral("  ") + qpath(home() / "second.bin"),
                                         QStringLiteral("  ") + qpath(home() / "third.bin")}));
    EXPECT_EQ(duplicates_status(),
              QStringLiteral("Found 2 duplicate file(s). The first copy in each group is kept."));
}

TEST_F(CleanerPageTest, ATrashThatCannotBeMadeLeavesTheListAsItWas) {
    put(root_ / "d" / "one.txt", "copy");
    put(root_ / "d" / "two.txt", "copy");
    VelmoraSecure& w = open_cleaner();
    search_duplicates(root_ / "d");
    ASSERT_EQ(w.cleaner_state().duplicate_files.size(), 1u);
    // A plain file where the trash folder belongs means its files folder cannot be made, so the
    // move fails with a warning and the copy, list and status stay as they were.
    put(share() / "Trash", "a file where the trash folder belongs");
    button("delete_duplicates")->click();
    answer("confirm_accept");
    ASSERT_EQ(script->of("warning").size(), 1u);
    EXPECT_EQ(script->of("warning")[0].title, QStringLiteral("Cleaner"));
    EXPECT_TRUE(fs::exists(root_ / "d" / "two.txt"));
    EXPECT_EQ(w.cleaner_state().duplicate_files.size(), 1u);
    EXPECT_EQ(w.cleaner_page().duplicate_list->count(), 1);
    EXPECT_EQ(duplicates_status(),
              QStringLiteral("Found 1 duplicate file(s). The first copy in each group is kept."));
}

// An inspection and a cleaning pass are two records: the end of one leaves the other, and a
// second cleaning never starts over the first.
TEST_F(CleanerPageTest, EachPassHasItsOwnRecord) {
    VelmoraSecure& w = open_cleaner();
    // Two numbers: an earlier inspection's and the running cleaning pass's.
    const std::uint64_t earlier_inspection = w.cleaner_state().next_pass();
    const std::uint64_t cleaning = w.cleaner_state().next_pass();
    w.cleaner_state().cleaning = {std::make_shared<Cleaner>(discard_events()), cleaning};

    // The end of the inspection, by its own number, leaves the cleaning record in place.
    w.events->put(InspectDoneEvent{earlier_inspection});
    drain_posted();
    EXPECT_TRUE(w.cleaner_state().cleaning);
    EXPECT_EQ(w.cleaner_state().cleaning.number, cleaning);

    // While cleaning runs, the clean button opens no confirmation.
    button("clean_selected")->click();
    EXPECT_EQ(confirmation(), nullptr);

    // The cleaning pass's own end clears it and measures again.
    w.events->put(CleanDoneEvent{0, cleaning});
    drain_posted();
    EXPECT_FALSE(w.cleaner_state().cleaning);
    wait_for_inspection();
    EXPECT_EQ(boxes().size(), 6u);
}

// A search that failed says so in the card instead of counting what it found.
TEST_F(CleanerPageTest, AFailedDuplicateSearchSaysWhatFailed) {
    VelmoraSecure& w = open_cleaner();
    // A non-empty error text is shown as the status in place of the count, while the returned
    // paths are still listed and stored.
    w.events->put(DuplicatesDoneEvent{{home() / "copy.bin"}, "Not enough memory to compare 2 files."});
    drain_posted();
    EXPECT_EQ(duplicates_status(), QStringLiteral("Not enough memory to compare 2 files."));
    EXPECT_EQ(list_lines(), QStringList{QStringLiteral("  ") + qpath(home() / "copy.bin")});
    EXPECT_EQ(w.cleaner_state().duplicate_files, std::vector<fs::path>{home() / "copy.bin"});
}

}  // namespace
}  // namespace velmora::test
