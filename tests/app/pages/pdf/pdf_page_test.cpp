// The PDF Tools page: tabs, the merge list, compress and merge with the real gs and qpdf, the
// editor's entry with the real renderers, every message through the dialog seam, and the wait in
// which the window keeps running while its input is blocked.

#include <QApplication>
#include <QColor>
#include <QCursor>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <future>

#include "app/events/event_queue.h"
#include "app/pages/pdf/editor/pdf_editor.h"
#include "app/ui/blocking_wait.h"
#include "app/ui/text_convert.h"
#include "app/ui/theme.h"
#include "common/path_text.h"
#include "pdf/pdf_probe.h"
#include "pdf/size_figures.h"
#include "platform/process.h"
#include "storage/preferences.h"
#include "support/pdf_files.h"
#include "window_fixture.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

// Drives the PDF Tools page of a real window; dialogs are answered from `script`, which also
// records each call with its kind, title, filters, suffix and text.
class PdfPageTest : public WindowTest {
  protected:
    // The navigation entry is set before the page is shown, so the page opens as the user would
    // reach it.
    VelmoraSecure& open_pdf() {
        VelmoraSecure& w = open_window();
        w.set_active_nav(QStringLiteral("PDF Tools"));
        w.show_pdf();
        return w;
    }
    PdfPage& page() { return window().pdf_page(); }
    // Looks the button up by object name among the page's children.
    QPushButton* button(const char* name) {
        return window().page->findChild<QPushButton*>(QLatin1String(name));
    }
    // The texts as displayed, in the form "N.  file name".
    QStringList rows() {
        QStringList out;
        for (int i = 0; i < page().pdf_merge_list->count(); ++i) {
            out << page().pdf_merge_list->item(i)->text();
        }
        return out;
    }
    // Returns -1 when nothing is selected, and otherwise the row of the first selected item.
    int selected_row() {
        auto items = page().pdf_merge_list->selectedItems();
        return items.isEmpty() ? -1 : page().pdf_merge_list->row(items.front());
    }
    // One answer for the open dialog: several chosen files travel as a single newline-joined
    // string, and the Add button consumes it.
    void add(const QStringList& paths) {
        script->paths.push_back(paths.join(QLatin1Char('\n')));
        button("pdf_add")->click();
    }
    void select(int row) { page().pdf_merge_list->setCurrentRow(row); }
    fs::path pdf(const std::string& name, const std::vector<std::string>& pages) {
        fs::path path = root_ / name;
        write_text_pdf(path, pages);
        return path;
    }
    // Returns an empty DialogCall when no dialog has been called, so checks on it fail instead of
    // reading past the end.
    DialogCall last_call() { return script->calls.empty() ? DialogCall{} : script->calls.back(); }
};

// Exercises the list model on its own, without a window. Each case returns the row the moved file
// lands on, or nullopt when nothing moves.
TEST(PdfMergeList, AddRemoveAndMoveAsATable) {
    struct Case {
        const char* name;
        std::function<std::optional<int>(PdfMergeList&)> act;
        QStringList rows;
        std::optional<int> target;
    } cases[] = {
        {"a duplicate is not added",
         [](PdfMergeList& l) {
             // Duplicates are matched by full path: /d/a.pdf is already the first row.
             l.add("/d/a.pdf");
             return std::nullopt;
         },
         {"1.  a.pdf", "2.  b.pdf", "3.  c.pdf"},
         std::nullopt},
        {"same name in another folder",
         [](PdfMergeList& l) {
             // A different folder makes it a new file, even though the row shows only the name.
             l.add("/e/a.pdf");
             return std::nullopt;
         },
         {"1.  a.pdf", "2.  b.pdf", "3.  c.pdf", "4.  a.pdf"},
         std::nullopt},
        {"up from the middle",
         [](PdfMergeList& l) { return l.move(1, -1); },
         {"1.  b.pdf", "2.  a.pdf", "3.  c.pdf"},
         0},
        {"down from the middle",
         [](PdfMergeList& l) { return l.move(1, 1); },
         {"1.  a.pdf", "2.  c.pdf", "3.  b.pdf"},
         2},
        {"up from the first",
         [](PdfMergeList& l) { return l.move(0, -1); },
         {"1.  a.pdf", "2.  b.pdf", "3.  c.pdf"},
         std::nullopt},
        {"down from the last",
         [](PdfMergeList& l) { return l.move(2, 1); },
         {"1.  a.pdf", "2.  b.pdf", "3.  c.pdf"},
         std::nullopt},
        {"no row",
         [](PdfMergeList& l) { return l.move(-1, 1); },
         {"1.  a.pdf", "2.  b.pdf", "3.  c.pdf"},
         std::nullopt},
        {"remove the middle",
         [](PdfMergeList& l) {
             l.remove(1);
             return std::nullopt;
         },
         {"1.  a.pdf", "2.  c.pdf"},
         std::nullopt},
        {"remove outside",
         [](PdfMergeList& l) {
             l.remove(3);
             return std::nullopt;
         },
         {"1.  a.pdf", "2.  b.pdf", "3.  c.pdf"},
         std::nullopt},
    };
    // Each case starts from a fresh list holding a, b and c, so no case sees another's changes.
    for (const auto& c : cases) {
        PdfMergeList list;
        for (const char* path : {"/d/a.pdf", "/d/b.pdf", "/d/c.pdf"}) {
            list.add(QString::fromLatin1(path));
        }
        // The case name in the message tells which row of the table failed.
        EXPECT_EQ(c.act(list), c.target) << c.name;
        EXPECT_EQ(list.rows(), c.rows) << c.name;
    }
}

TEST_F(PdfPageTest, OpensOnCompressAndTabsSwitchPanelsKeepingTheList) {
    open_pdf();
    EXPECT_EQ(page().current_tab, QStringLiteral("Compress PDF"));
    EXPECT_TRUE(page().tab_panels["Compress PDF"]->isVisible());
    EXPECT_FALSE(page().tab_panels["Merge PDF"]->isVisible());
    EXPECT_EQ(page().tab_buttons["Compress PDF"]->property("chosen").toBool(), true);

    page().tab_buttons["Merge PDF"]->click();
    EXPECT_TRUE(page().tab_panels["Merge PDF"]->isVisible());
    EXPECT_FALSE(page().tab_panels["Compress PDF"]->isVisible());
    EXPECT_FALSE(page().tab_buttons["Compress PDF"]->property("chosen").toBool());
    EXPECT_TRUE(page().tab_buttons["Merge PDF"]->property("chosen").toBool());
    // The chosen tab in blue, the others in the panel colour, as drawn.
    EXPECT_EQ(page().tab_buttons["Merge PDF"]->grab().toImage().pixelColor(3, 3),
              QColor(QLatin1String(C::blue)));
    EXPECT_EQ(page().tab_buttons["Compress PDF"]->grab().toImage().pixelColor(3, 3),
              QColor(QLatin1String(C::panel)));
    // Files are added while Compress is showing; switching through Edit and back to Merge must
    // keep them.
    add({"/docs/a.pdf", "/docs/b.pdf"});
    page().tab_buttons["Edit PDF"]->click();
    EXPECT_TRUE(page().tab_panels["Edit PDF"]->isVisible());
    page().tab_buttons["Merge PDF"]->click();
    EXPECT_EQ(rows(), (QStringList{"1.  a.pdf", "2.  b.pdf"}));
    // The first open dialog recorded is the one behind this add.
    DialogCall open = script->of("open").front();
    EXPECT_EQ(open.title, QStringLiteral("Choose PDF files"));
    EXPECT_EQ(open.filters, QStringLiteral("PDF files (*.pdf *.PDF)"));

    // Another page and back: the list starts empty, the page on Compress.
    window().show_protect();
    // While another page shows, the merge list widget is gone and the pointer reads as null.
    EXPECT_FALSE(page().pdf_merge_list);
    window().show_pdf();
    EXPECT_TRUE(page().pdf_merge_selection.paths().isEmpty());
    EXPECT_EQ(rows(), QStringList{});
    EXPECT_EQ(page().current_tab, QStringLiteral("Compress PDF"));
}

TEST_F(PdfPageTest, TheListButtonsMoveTheFileWithTheSelectionAndRemoveClearsIt) {
    open_pdf();
    page().select_tab(QStringLiteral("Merge PDF"));
    add({"/docs/a.pdf", "/docs/b.pdf", "/other/a.pdf"});
    add({"/docs/b.pdf"});  // already there: one row, the list redrawn
    EXPECT_EQ(rows(), (QStringList{"1.  a.pdf", "2.  b.pdf", "3.  a.pdf"}));

    button("pdf_down")->click();  // nothing selected: nothing happens
    EXPECT_EQ(rows(), (QStringList{"1.  a.pdf", "2.  b.pdf", "3.  a.pdf"}));
    // Selecting the first row and pressing Up must leave the order and the selection as they are.
    select(0);
    button("pdf_up")->click();  // the first row stays, still selected
    EXPECT_EQ(selected_row(), 0);
    button("pdf_down")->click();
    button("pdf_down")->click();  // the same file keeps moving
    // a.pdf went from row 0 to row 2, so the other two files each moved up one place.
    EXPECT_EQ(page().pdf_merge_selection.paths(),
              (QStringList{"/docs/b.pdf", "/other/a.pdf", "/docs/a.pdf"}));
    EXPECT_EQ(selected_row(), 2);
    button("pdf_down")->click();  // past the end: unchanged, still selected
    EXPECT_EQ(selected_row(), 2);

    // Removes the selected last row, and the selection is cleared with it.
    button("pdf_remove")->click();
    EXPECT_EQ(page().pdf_merge_selection.paths(), (QStringList{"/docs/b.pdf", "/other/a.pdf"}));
    EXPECT_EQ(selected_row(), -1);
    button("pdf_remove")->click();  // nothing selected any more
    EXPECT_EQ(rows(), (QStringList{"1.  b.pdf", "2.  a.pdf"}));

    script->paths.push_back(QString());  // a cancelled dialog changes nothing
    button("pdf_add")->click();
    EXPECT_EQ(rows(), (QStringList{"1.  b.pdf", "2.  a.pdf"}));
}

// The texts expected in one language: the subtitle, two button labels and the note about placing
// images on the first page.
struct SubtitleCase {
    const char* language;
    const char* subtitle;
    const char* compress;
    const char* remove;
    const char* note;
};

class PdfPageLanguages : public PdfPageTest, public ::testing::WithParamInterface<SubtitleCase> {};

TEST_P(PdfPageLanguages, EveryTextShowsInTheChosenLanguage) {
    // The language is set before the window opens, so the page is built in it.
    set_preference("language", GetParam().language);
    open_pdf();
    QLabel* subtitle = nullptr;
    // Finds the label by its "role" property; if several carry "subtitle", the last one found is
    // kept.
    for (QLabel* label : window().page->findChildren<QLabel*>()) {
        if (label->property("role").toString() == QLatin1String("subtitle")) {
            subtitle = label;
        }
    }
    ASSERT_TRUE(subtitle);
    // Polls until the subtitle shows the expected text instead of reading it once.
    EXPECT_TRUE(qt_wait_until([&] { return subtitle->text() == QString::fromUtf8(GetParam().subtitle); }))
        << subtitle->text().toStdString();
    EXPECT_EQ(button("pdf_compress")->text(), QString::fromUtf8(GetParam().compress));
    EXPECT_EQ(button("pdf_remove")->text(), QString::fromUtf8(GetParam().remove));
    QStringList labels;
    for (QLabel* label : window().page->findChildren<QLabel*>()) {
        labels << label->text();
    }
    // The note may be any label on the page, so every label's text is gathered first.
    EXPECT_TRUE(labels.contains(QString::fromUtf8(GetParam().note)));
}

// The suffix of each test name is the language, taken from the parameter.
INSTANTIATE_TEST_SUITE_P(
    BothLanguages, PdfPageLanguages,
    ::testing::Values(
        SubtitleCase{"Indonesia",
                     "Kompres, gabungkan, dan edit PDF, lalu tambahkan tanda tangan atau QR code. "
                     "Semua diproses secara lokal.",
                     "Pilih PDF untuk dikompres", "Hapus dari daftar",
                     "Catatan: gambar akan ditempatkan pada halaman pertama PDF."},
        SubtitleCase{"English",
                     "Compress, merge, and edit PDFs, then add a signature or QR code. Everything is "
                     "processed locally.",
                     "Choose PDF to compress", "Remove from list",
                     "Note: the image is placed on the first page of the PDF."}),
    [](const auto& info) { return std::string(info.param.language); });

TEST_F(PdfPageTest, CompressShowsTheFiguresOfTheFilesItWrote) {
    open_pdf();
    fs::path source = root_ / "photo.pdf";
    write_pdf(source, {image_page(1000)});
    fs::path destination = root_ / "kecil";  // no extension: ".pdf" is added
    // Two dialog answers, in order: the file to compress, then the destination without ".pdf".
    script->paths = {qpath(source), qpath(destination)};
    button("pdf_compress")->click();

    fs::path written = root_ / "kecil.pdf";
    ASSERT_TRUE(fs::exists(written));
    auto source_size = fs::file_size(source), result_size = fs::file_size(written);
    // Three calls: the open dialog, the save dialog and the final information message.
    ASSERT_EQ(script->calls.size(), 3u);
    EXPECT_EQ(script->calls[0].title, QStringLiteral("Choose PDF"));
    EXPECT_EQ(script->calls[0].filters, QStringLiteral("PDF files (*.pdf)"));
    EXPECT_EQ(script->calls[1].title, QStringLiteral("Save compressed PDF"));
    EXPECT_EQ(script->calls[1].suffix, QStringLiteral("pdf"));
    EXPECT_EQ(last_call().kind, "info");
    EXPECT_EQ(last_call().title, QStringLiteral("PDF"));
    // The expected message is built with the same size and percentage helpers from the real file
    // sizes, so it matches only if the page reports the files it actually wrote.
    EXPECT_EQ(last_call().text, QStringLiteral("PDF compressed.\n\nOriginal size: %1\nResult size: %2\n"
                                               "Reduction: %3%\n\nSaved to:\n%4")
                                    .arg(_format_size(source_size), _format_size(result_size))
                                    .arg(reduction_percent(source_size, result_size))
                                    .arg(qpath(written)));
}

TEST_F(PdfPageTest, CompressOntoTheSourceWarnsAndWritesNothing) {
    open_pdf();
    fs::path source = pdf("same.pdf", {"Same"});
    std::string before = read_file(source);
    // The same file written through "." must still count as the source.
    script->paths = {qpath(source), qpath(root_ / "." / "same.pdf")};
    button("pdf_compress")->click();
    EXPECT_EQ(last_call().kind, "warning");
    EXPECT_EQ(last_call().title, QStringLiteral("PDF"));
    EXPECT_EQ(last_call().text,
              QStringLiteral("Choose an output file name that differs from the original file."));
    // The source keeps its exact bytes after the warning.
    EXPECT_EQ(read_file(source), before);
}

TEST_F(PdfPageTest, CompressFailureAndMissingToolsAfterBothDialogs) {
    open_pdf();
    fs::path damaged = root_ / "damaged.pdf";
    write_file(damaged, "garbage, not a PDF");
    fs::path keep = root_ / "keep.pdf";
    write_file(keep, "old");
    script->paths = {qpath(damaged), qpath(keep)};
    button("pdf_compress")->click();
    EXPECT_EQ(last_call().kind, "error");
    EXPECT_TRUE(last_call().text.startsWith(QStringLiteral("Could not compress the PDF:\n")))
        << last_call().text.toStdString();
    // A reason must follow the fixed prefix.
    EXPECT_GT(last_call().text.size(), QStringLiteral("Could not compress the PDF:\n").size());
    // A failed compress leaves the existing destination untouched.
    EXPECT_EQ(read_file(keep), "old");

    // Empty options stand for Ghostscript and qpdf both missing. The error comes only after both
    // dialogs, as the third call, and no file is created.
    page().compress_tools = [] { return CompressOptions{}; };
    script->calls.clear();
    script->paths = {qpath(pdf("a.pdf", {"A"})), qpath(root_ / "out.pdf")};
    button("pdf_compress")->click();
    ASSERT_EQ(script->calls.size(), 3u);
    EXPECT_EQ(script->calls[2].kind, "error");
    EXPECT_EQ(script->calls[2].text, QStringLiteral("Install Ghostscript or the qpdf library first."));
    EXPECT_FALSE(fs::exists(root_ / "out.pdf"));
}

TEST_F(PdfPageTest, MergeWritesThePagesInListOrder) {
    open_pdf();
    page().select_tab(QStringLiteral("Merge PDF"));
    fs::path a = pdf("a.pdf", {"A1", "A2"}), b = pdf("b.pdf", {"B1"}), c = pdf("c.pdf", {"C1", "C2", "C3"});
    // Added as c, a, b; moving the first row down gives a, c, b, the order the merge must follow.
    add({qpath(c), qpath(a), qpath(b)});
    select(0);
    button("pdf_down")->click();  // a, c, b
    script->paths.push_back(qpath(root_ / "merged.pdf"));
    button("pdf_merge")->click();
    EXPECT_EQ(last_call().kind, "info");
    EXPECT_EQ(last_call().text, QStringLiteral("3 PDFs merged into:\n") + qpath(root_ / "merged.pdf"));
    // Pages come out in list order, each file's pages kept in sequence: A1 A2, then C1 C2 C3, then
    // B1.
    EXPECT_EQ(probe_page_texts(root_ / "merged.pdf"),
              (std::vector<std::string>{"A1", "A2", "C1", "C2", "C3", "B1"}));
    EXPECT_EQ(rows(), (QStringList{"1.  a.pdf", "2.  c.pdf", "3.  b.pdf"}));  // the list stays
    EXPECT_EQ(script->of("save").front().title, QStringLiteral("Save merged PDF"));
    EXPECT_EQ(script->of("save").front().suffix, QStringLiteral("pdf"));
}

TEST_F(PdfPageTest, MergeWarningsAndFailures) {
    open_pdf();
    fs::path a = pdf("a.pdf", {"A1"});
    add({qpath(a)});
    // One file is not enough to merge, so only a warning appears and no save dialog.
    button("pdf_merge")->click();  // one file: the warning, no save dialog
    EXPECT_EQ(last_call().kind, "warning");
    EXPECT_EQ(last_call().title, QStringLiteral("Merge PDF"));
    EXPECT_EQ(last_call().text, QStringLiteral("Choose at least two PDF files."));
    EXPECT_TRUE(script->of("save").empty());

    fs::path locked = root_ / "locked.pdf";
    ProcessOptions encrypt;
    // qpdf encrypts a.pdf with user and owner passwords at 256-bit key length, making a file that
    // cannot be read without the password.
    encrypt.argv = {"qpdf", "--encrypt", "u-secret", "o-secret", "256", "--", path_arg(a), path_arg(locked)};
    ASSERT_EQ(run_process(encrypt).exit_code, 0);
    // With two files now in the list the merge goes on to the save dialog and fails on the locked
    // one.
    add({qpath(locked)});
    fs::path keep = root_ / "keep.pdf";
    write_file(keep, "old");
    script->paths.push_back(qpath(keep));
    button("pdf_merge")->click();
    EXPECT_EQ(last_call().kind, "error");
    EXPECT_TRUE(last_call().text.startsWith(QStringLiteral("Could not merge the PDFs:\n")));
    EXPECT_TRUE(last_call().text.endsWith(QStringLiteral(": This PDF is protected by a password")))
        << last_call().text.toStdString();
    // The existing destination keeps its content after the failed merge.
    EXPECT_EQ(read_file(keep), "old");

    // Without the library: the error before any dialog.
    page().pdf_library = [] { return std::optional<PdfLibrary>(); };
    script->calls.clear();
    button("pdf_merge")->click();
    ASSERT_EQ(script->calls.size(), 1u);
    EXPECT_EQ(script->calls[0].kind, "error");
    EXPECT_EQ(
        script->calls[0].text,
        QStringLiteral("The PDF library is not installed. Install it with: sudo apt install libqpdf29"));
}

TEST_F(PdfPageTest, TheEditButtonReportsFilesThatCannotBePreviewed) {
    open_pdf();
    page().select_tab(QStringLiteral("Edit PDF"));
    fs::path damaged = root_ / "damaged.pdf";
    write_file(damaged, "not a PDF");
    script->paths = {qpath(damaged)};
    button("pdf_edit")->click();
    EXPECT_EQ(script->calls[0].title, QStringLiteral("Choose PDF to edit"));
    EXPECT_EQ(script->calls[0].filters, QStringLiteral("PDF files (*.pdf *.PDF)"));
    EXPECT_EQ(last_call().kind, "error");
    EXPECT_EQ(last_call().title, QStringLiteral("Edit PDF"));
    EXPECT_TRUE(last_call().text.startsWith(QStringLiteral("Could not open the PDF preview:\n")));

    // The renderer is replaced with one that reports none available, to reach the missing-renderer
    // message.
    page().open_renderer = [](const fs::path&) {
        OpenResult none;
        none.status = OpenResult::Status::no_renderer;
        return none;
    };
    script->paths = {qpath(pdf("ok.pdf", {"ok"}))};
    button("pdf_edit")->click();
    EXPECT_EQ(last_call().text, QStringLiteral("The preview needs MuPDF or poppler-utils."));

    script->calls.clear();
    // A cancelled dialog records just the open call and shows no message.
    script->paths = {QString()};  // cancel
    button("pdf_edit")->click();
    EXPECT_EQ(script->calls.size(), 1u);

    // A renderer that shows what the PDF library cannot read: told at opening, no window.
    page().open_renderer = [](const fs::path& path) {
        OpenResult shown = open_page_renderer(path);
        shown.status = OpenResult::Status::opened;
        return shown;
    };
    script->paths = {qpath(damaged)};
    button("pdf_edit")->click();
    EXPECT_EQ(last_call().kind, "error");
    EXPECT_EQ(last_call().title, QStringLiteral("Edit PDF"));
    EXPECT_TRUE(last_call().text.startsWith(
        QStringLiteral("This PDF can be shown, but it cannot be saved after editing:\n")))
        << utf8(last_call().text);
    EXPECT_TRUE(last_call().text.contains(QStringLiteral("damaged.pdf"))) << utf8(last_call().text);
    EXPECT_TRUE(page().editors.empty());
}

// A readable file opens an editor window over the main window; each press opens another one. A
// password-protected file gives its failure text and no window.
TEST_F(PdfPageTest, TheEditButtonOpensOneEditorWindowPerFile) {
    open_pdf();
    page().select_tab(QStringLiteral("Edit PDF"));
    fs::path first = pdf("first.pdf", {"one", "two"});
    fs::path second = pdf("second.pdf", {"alone"});
    // Two answers for the two presses that follow, one file per editor window.
    script->paths = {qpath(first), qpath(second)};
    button("pdf_edit")->click();
    button("pdf_edit")->click();
    ASSERT_EQ(page().editors.size(), 2u);
    PdfEditor* one = page().editors[0];
    PdfEditor* two = page().editors[1];
    EXPECT_TRUE(one->isVisible());
    EXPECT_EQ(one->source, first);
    EXPECT_EQ(one->page_count, 2);
    EXPECT_EQ(two->page_count, 1);
    // The editor belongs to the main window, so it opens above it.
    EXPECT_EQ(one->parentWidget(), &window());
    EXPECT_EQ(one->windowTitle(), QStringLiteral("Edit PDF"));
    EXPECT_EQ(script->of("error").size(), 0u);
    // Each window has its own state.
    one->set_zoom(2.0);
    EXPECT_EQ(one->zoom_label->text(), QStringLiteral("200%"));
    EXPECT_EQ(two->zoom, 1.0);
    EXPECT_EQ(two->zoom_label->text(), QStringLiteral("100%"));

    fs::path locked = root_ / "locked.pdf";
    ProcessOptions encrypt;
    encrypt.argv = {"qpdf", "--encrypt", "u-secret",      "o-secret",
                    "256",  "--",        path_arg(first), path_arg(locked)};
    ASSERT_EQ(run_process(encrypt).exit_code, 0);
    script->paths = {qpath(locked)};
    button("pdf_edit")->click();
    // A password-protected file adds no editor; the count stays at two.
    EXPECT_EQ(page().editors.size(), 2u);
    EXPECT_EQ(last_call().kind, "error");
    EXPECT_EQ(last_call().text,
              QStringLiteral("Could not open the PDF preview:\nThis PDF is protected by a password"));

    // Polls until the closed editor's entry in the list reads as null.
    one->close();
    EXPECT_TRUE(qt_wait_until([&] { return page().editors[0].isNull(); }));
}

// While the work runs the window's event loop goes on (timers fire) but a click reaches nothing,
// the cursor is busy and queued events wait; afterwards everything is as before.
TEST_F(PdfPageTest, TheWaitKeepsTheWindowRunningWithItsInputBlocked) {
    VelmoraSecure& w = open_pdf();
    page().select_tab(QStringLiteral("Merge PDF"));
    QPushButton* up = button("pdf_up");
    int clicks = 0;
    QObject::connect(up, &QPushButton::clicked, [&] { ++clicks; });
    // The work blocks until the timer callback fulfils this promise, so the checks run while the
    // wait is still in progress.
    std::promise<void> release;
    std::atomic<bool> cursor_busy{false}, drained_meanwhile{false};
    // An event is queued so the test can see whether the queue is drained during the wait.
    w.events->put(VpnStatusStateEvent{});
    // A zero-delay timer fires only once an event loop runs, which here is inside wait_for_work;
    // its running at all shows the loop goes on.
    QTimer::singleShot(0, [&] {
        cursor_busy =
            QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        QPoint centre = up->rect().center();
        QMouseEvent press(QEvent::MouseButtonPress, centre, up->mapToGlobal(centre), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release_event(QEvent::MouseButtonRelease, centre, up->mapToGlobal(centre), Qt::LeftButton,
                                  Qt::NoButton, Qt::NoModifier);
        // A full press and release sent straight to the Up button; while input is blocked the test
        // expects them not to produce a click.
        QApplication::sendEvent(up, &press);
        QApplication::sendEvent(up, &release_event);
        qt_process_for(std::chrono::milliseconds(250));  // two drain periods
        // A queue still holding the event shows the drain was held back during the wait.
        drained_meanwhile = w.events->size() == 0;
        // Lets the blocked work finish, which ends the wait.
        release.set_value();
    });
    bool worked = false;
    wait_for_work(w, [&] {
        release.get_future().wait();
        worked = true;
    });
    EXPECT_TRUE(worked);
    EXPECT_TRUE(cursor_busy);
    // No click reached the button during the wait.
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(drained_meanwhile);
    // The override cursor is removed once the wait ends.
    EXPECT_FALSE(QApplication::overrideCursor());
    EXPECT_TRUE(qt_wait_until([&] { return w.events->size() == 0; }));  // the drain runs again
    // After the wait a click reaches the button again.
    up->click();
    EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace velmora::test
