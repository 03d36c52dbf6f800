// The PDF Tools page: its tabs and merge list, and compress and merge. The operations keep the order
// of a blocking call (dialogs, the work, its message) but the work runs on a worker while the window
// waits for it (ui/blocking_wait.h).

#include "app/pages/pdf/pdf_page.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/pages/pdf/editor/pdf_editor.h"
#include "app/ui/blocking_wait.h"
#include "app/ui/dialogs.h"
#include "app/ui/page_kit.h"
#include "app/ui/shell.h"
#include "app/ui/text_convert.h"
#include "app/ui/theme.h"
#include "pdf/merge.h"
#include "pdf/pdf_bytes.h"
#include "storage/json_file.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

// The tab names are both the button labels and the keys of tab_buttons and tab_panels; select_tab
// matches these exact strings.
const QString TAB_COMPRESS = QStringLiteral("Compress PDF");
const QString TAB_MERGE = QStringLiteral("Merge PDF");
const QString TAB_EDIT = QStringLiteral("Edit PDF");
const QString PDF_TITLE = QStringLiteral("PDF");
// The compress dialogs and every save dialog use PDF_ONLY; adding merge files and opening a file
// to edit use PDF_ANY_CASE, which also lists upper-case names.
const QString PDF_ONLY = QStringLiteral("PDF files (*.pdf)");
const QString PDF_ANY_CASE = QStringLiteral("PDF files (*.pdf *.PDF)");
// Given to the save dialogs, which add it before they ask about replacing a file.
const QString PDF_SUFFIX = QStringLiteral("pdf");
// The merge list box is sized to show this many rows at once.
constexpr int LIST_ROWS = 7;

// The page's own looks: the tab bar, the panel and what it holds.
QString pdf_style_sheet() {
    // The @ names are theme colour names passed through with_colours; the chosen="true" rule
    // matches the property select_tab sets on each tab button.
    return with_colours(QStringLiteral(
        "QPushButton[role=\"pdf_tab\"] { border: 0; padding: 10px 18px; font: bold 10pt \"Segoe UI\";"
        " background: @panel; color: @muted; }"
        "QPushButton[role=\"pdf_tab\"][chosen=\"true\"] { background: @blue; color: white; }"
        "QPushButton[role=\"pdf_tab\"]:pressed { background: @blue; color: white; }"
        "QFrame#pdf_content { background: @panel; border: 0; }"
        "QFrame#pdf_content QLabel { background: @panel; }"
        "QLabel[role=\"pdf_heading\"] { font: bold 15pt \"Segoe UI\"; color: @ink; }"
        "QLabel[role=\"pdf_text\"] { font: 10pt \"Segoe UI\"; color: @muted; }"
        "QLabel[role=\"pdf_note\"] { font: 9pt \"Segoe UI\"; color: @muted; }"
        "QListWidget#pdf_merge_list { background: #f8fbff; color: @ink; border: 0; font: 10pt \"Segoe "
        "UI\";"
        " outline: 0; }"
        "QListWidget#pdf_merge_list::item:selected { background: @white_text_selection; color: white; }"));
}

// A panel's column: its heading and description with the gaps around them.
QVBoxLayout* panel_column(QWidget* panel, const QString& heading, const QString& text, int above,
                          int below_text) {
    // The column becomes the panel's layout; the side margins are fixed at 24 while the top margin
    // and the gap below the description come from the caller.
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(24, above, 24, 0);
    column->setSpacing(0);
    auto* title = new QLabel(heading, panel);
    // Plain text, so any markup-like characters in the strings are shown as they are.
    title->setTextFormat(Qt::PlainText);
    set_role(title, "pdf_heading");
    column->addWidget(title);
    column->addSpacing(5);
    auto* description = new QLabel(text, panel);
    description->setTextFormat(Qt::PlainText);
    set_role(description, "pdf_text");
    description->setWordWrap(true);
    column->addWidget(description);
    column->addSpacing(below_text);
    return column;
}

// A button at the left of its own row.
void add_left(QVBoxLayout* column, QWidget* widget) {
    // The stretch after the widget takes the spare width, so the widget keeps its natural size at
    // the left.
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    row->addWidget(widget);
    row->addStretch(1);
    column->addLayout(row);
}

}  // namespace

PdfPage::PdfPage(Shell& shell) : Page(shell) {}

void PdfPage::show() {
    QVBoxLayout* page_layout = begin_page();
    // Each show builds the page anew, so the merge selection starts empty and both maps are
    // refilled with this build's widgets instead of the pointers of an earlier build.
    pdf_merge_selection.clear();
    tab_buttons.clear();
    tab_panels.clear();

    auto* body = new QWidget(area());
    body->setObjectName(QStringLiteral("pdf_page"));
    body->setStyleSheet(pdf_style_sheet());
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 32, 0, 0);
    column->setSpacing(0);
    page_layout->addWidget(body, 1);

    page_header(column, body, QStringLiteral("PDF Tools"),
                QStringLiteral("Kompres, gabungkan, dan edit PDF, lalu tambahkan tanda tangan atau "
                               "QR code. Semua diproses secara lokal."),
                38);

    // The tab area: the tab bar over the content panel.
    auto* tabs = new QVBoxLayout;
    // Margins of 38 at the sides and 24 above and below frame the tab bar and its panel.
    tabs->setContentsMargins(38, 24, 38, 24);
    tabs->setSpacing(0);
    column->addLayout(tabs, 1);
    auto* bar = new QHBoxLayout;
    bar->setSpacing(3);
    // Each button captures its own name and selects that tab when clicked; it is stored under the
    // same name so select_tab can mark it.
    for (const QString& name : {TAB_COMPRESS, TAB_MERGE, TAB_EDIT}) {
        auto* button = new QPushButton(name, body);
        button->setObjectName(QStringLiteral("pdf_tab"));
        button->setCursor(Qt::PointingHandCursor);
        button->setFlat(true);
        set_role(button, "pdf_tab");
        connect(button, &QPushButton::clicked, this, [this, name] { select_tab(name); });
        bar->addWidget(button);
        tab_buttons[name] = button;
    }
    bar->addStretch(1);
    tabs->addLayout(bar);

    auto* content = new QFrame(body);
    content->setObjectName(QStringLiteral("pdf_content"));
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    tabs->addWidget(content, 1);
    // All three panels are built and stacked in one layout; select_tab hides all but one, so
    // switching tabs keeps each panel's widgets and the merge list contents.
    tab_panels[TAB_COMPRESS] = _compress_panel(content);
    tab_panels[TAB_MERGE] = _merge_panel(content);
    tab_panels[TAB_EDIT] = _edit_panel(content);
    for (const QString& name : {TAB_COMPRESS, TAB_MERGE, TAB_EDIT}) {
        stack->addWidget(tab_panels[name]);
    }

    // Compress is the tab shown first on every show.
    select_tab(TAB_COMPRESS);
    schedule_translation();
}

QWidget* PdfPage::_compress_panel(QWidget* parent) {
    auto* panel = new QWidget(parent);
    QVBoxLayout* column = panel_column(
        panel, QStringLiteral("Compress PDF"),
        QStringLiteral("Tulis ulang struktur PDF dan kompres content stream untuk mengurangi ukuran file."),
        28, 13);
    auto* choose = page_button(QStringLiteral("Pilih PDF untuk dikompres"), "pdf_compress", "Primary", panel);
    connect(choose, &QPushButton::clicked, this, [this] { compress_pdf(); });
    add_left(column, choose);
    column->addSpacing(24);
    column->addStretch(1);
    return panel;
}

QWidget* PdfPage::_merge_panel(QWidget* parent) {
    auto* panel = new QWidget(parent);
    QVBoxLayout* column =
        panel_column(panel, QStringLiteral("Merge PDF"),
                     QStringLiteral("Gabungkan beberapa file PDF sesuai urutan yang dipilih."), 22, 13);
    auto* choose = page_button(QStringLiteral("Pilih PDF"), "pdf_add", "Primary", panel);
    connect(choose, &QPushButton::clicked, this, [this] { add_pdf_files(); });
    add_left(column, choose);
    column->addSpacing(12);

    auto* list = new QListWidget(panel);
    list->setObjectName(QStringLiteral("pdf_merge_list"));
    list->setAccessibleName(QStringLiteral("Files to merge"));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setFont(ui_font(10));
    // Seven text lines plus both frame edges plus 8 px: with a 16 px line and a 1 px frame, 16 * 7
    // + 2 + 8 = 122 px.
    list->setFixedHeight(list->fontMetrics().height() * LIST_ROWS + 2 * list->frameWidth() + 8);
    column->addWidget(list);
    // Held in a QPointer, so refresh_pdf_list, remove_pdf and move_pdf see null once the widget is
    // gone and return early.
    pdf_merge_list = list;
    column->addSpacing(10);

    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    auto* up = page_button(QStringLiteral("↑ Naik"), "pdf_up", nullptr, panel);
    auto* down = page_button(QStringLiteral("↓ Turun"), "pdf_down", nullptr, panel);
    auto* remove = page_button(QStringLiteral("Hapus dari daftar"), "pdf_remove", nullptr, panel);
    auto* merge = page_button(QStringLiteral("Merge PDF"), "pdf_merge", "Primary", panel);
    connect(up, &QPushButton::clicked, this, [this] { move_pdf(-1); });
    connect(down, &QPushButton::clicked, this, [this] { move_pdf(1); });
    connect(remove, &QPushButton::clicked, this, [this] { remove_pdf(); });
    connect(merge, &QPushButton::clicked, this, [this] { merge_pdf(); });
    row->addWidget(up);
    row->addWidget(down);
    row->addWidget(remove);
    row->addSpacing(16 - 6);
    row->addWidget(merge);
    row->addStretch(1);
    column->addLayout(row);
    column->addSpacing(24);
    column->addStretch(1);
    return panel;
}

QWidget* PdfPage::_edit_panel(QWidget* parent) {
    auto* panel = new QWidget(parent);
    QVBoxLayout* column = panel_column(
        panel, QStringLiteral("Edit PDF"),
        QStringLiteral("Tambahkan tanda tangan atau QR code sebagai gambar ke halaman PDF."), 28, 18);
    auto* choose = page_button(QStringLiteral("Pilih PDF"), "pdf_edit", "Primary", panel);
    connect(choose, &QPushButton::clicked, this, [this] { open_pdf_editor(); });
    add_left(column, choose);
    auto* note =
        new QLabel(QStringLiteral("Catatan: gambar akan ditempatkan pada halaman pertama PDF."), panel);
    note->setTextFormat(Qt::PlainText);
    set_role(note, "pdf_note");
    column->addWidget(note);
    column->addStretch(1);
    return panel;
}

void PdfPage::select_tab(const QString& name) {
    // An unknown name changes nothing: panels, button marks and current_tab stay as they were.
    if (!tab_panels.contains(name)) {
        return;
    }
    for (auto it = tab_panels.begin(); it != tab_panels.end(); ++it) {
        // The null checks skip panels or buttons whose widgets have already been destroyed.
        if (it.value()) {
            it.value()->setVisible(it.key() == name);
        }
    }
    for (auto it = tab_buttons.begin(); it != tab_buttons.end(); ++it) {
        if (it.value()) {
            set_style_property(it.value(), "chosen", it.key() == name);
        }
    }
    // Recorded only after a known name has been applied to the panels and buttons.
    current_tab = name;
}

void PdfPage::add_pdf_files() {
    QStringList chosen =
        dialogs().open_files(window(), shown(QStringLiteral("Pilih file PDF")), QString(), PDF_ANY_CASE);
    // An empty result leaves both the merge list and its box unchanged.
    if (chosen.isEmpty()) {
        return;
    }
    // PdfMergeList::add skips a path already listed, whether it was chosen earlier or twice now,
    // so existing entries keep their places and new ones go at the end.
    for (const QString& path : chosen) {
        pdf_merge_selection.add(path);
    }
    refresh_pdf_list();
}

void PdfPage::refresh_pdf_list() {
    if (!pdf_merge_list) {
        return;
    }
    // The box is rebuilt from the model each time, which drops its selection; callers that need a
    // selected row set it again afterwards.
    pdf_merge_list->clear();
    pdf_merge_list->addItems(pdf_merge_selection.rows());
}

void PdfPage::remove_pdf() {
    // Acts only when an item is selected, not on the current row alone, which can point at an
    // unselected item.
    if (!pdf_merge_list || pdf_merge_list->selectedItems().isEmpty()) {
        return;
    }
    pdf_merge_selection.remove(pdf_merge_list->currentRow());
    refresh_pdf_list();
    // After the rebuild no row is selected or current, so a following Up, Down or Remove does
    // nothing until the user picks a row.
    pdf_merge_list->clearSelection();
    pdf_merge_list->setCurrentRow(-1);
}

void PdfPage::move_pdf(int direction) {
    if (!pdf_merge_list || pdf_merge_list->selectedItems().isEmpty()) {
        return;
    }
    // move gives nothing at either end, e.g. Up on row 0, and then the box is left as it is,
    // selection included.
    std::optional<int> target = pdf_merge_selection.move(pdf_merge_list->currentRow(), direction);
    if (!target) {
        return;
    }
    refresh_pdf_list();
    // The moved entry stays selected at its new row, so repeated clicks keep moving the same file.
    pdf_merge_list->setCurrentRow(*target);
}

void PdfPage::compress_pdf() {
    QString source = dialogs().open_file(window(), shown(QStringLiteral("Pilih PDF")), QString(), PDF_ONLY);
    if (source.isEmpty()) {
        return;
    }
    QString destination = dialogs().save_file(window(), shown(QStringLiteral("Simpan PDF terkompresi")),
                                              QString(), PDF_ONLY, PDF_SUFFIX);
    if (destination.isEmpty()) {
        return;
    }
    // Writing the result over its own source is refused before any work starts.
    if (same_file_path(path_of(source), path_of(destination))) {
        dialogs().show_warning(window(), PDF_TITLE,
                               shown(QStringLiteral("Pilih nama file output yang berbeda dari file asli.")));
        return;
    }
    // The tools are chosen on this thread before the wait; the work fills result by reference, and
    // result is read only after wait_for_work returns.
    CompressOptions tools = compress_tools();
    CompressResult result;
    wait_for_work(shell_, [&] { result = compress_pdf_file(path_of(source), path_of(destination), tools); });
    // Each status gets its own message, and only a compressed file goes on to the summary.
    switch (result.status) {
        case CompressResult::Status::no_tool:
            dialogs().show_error(window(), PDF_TITLE,
                                 shown(QStringLiteral("Install Ghostscript atau library %1 terlebih dahulu."))
                                     .arg(qtext(pdf_library_description().name)));
            return;
        case CompressResult::Status::failed:
            dialogs().show_error(
                window(), PDF_TITLE,
                shown(QStringLiteral("Gagal mengompres PDF:\n%1")).arg(shown(qtext(result.error))));
            return;
        case CompressResult::Status::compressed:
            break;
    }
    // The sizes go through _format_size; the reduction number is printed as given, followed by a
    // percent sign.
    dialogs().show_info(
        window(), PDF_TITLE,
        shown(QStringLiteral("PDF berhasil dikompres.\n\nUkuran awal: %1\nUkuran hasil: %2\nPengurangan: "
                             "%3%\n\nTersimpan di:\n%4"))
            .arg(_format_size(result.source_size), _format_size(result.result_size),
                 QString::number(result.reduction), destination));
}

void PdfPage::merge_pdf() {
    // Without the PDF library nothing is asked; the message names the install command from the
    // library description.
    if (!pdf_library()) {
        dialogs().show_error(window(), PDF_TITLE,
                             shown(QStringLiteral("Library PDF belum terpasang. Install dengan: %1"))
                                 .arg(qtext(pdf_library_description().install_command)));
        return;
    }
    // At least two entries are needed, and the count is checked before the save dialog appears.
    if (pdf_merge_selection.paths().size() < 2) {
        dialogs().show_warning(window(), TAB_MERGE, shown(QStringLiteral("Pilih minimal dua file PDF.")));
        return;
    }
    QString destination = dialogs().save_file(window(), shown(QStringLiteral("Simpan PDF gabungan")),
                                              QString(), PDF_ONLY, PDF_SUFFIX);
    if (destination.isEmpty()) {
        return;
    }
    // The paths are converted before the wait, so the worker gets its own vector in merge order.
    std::vector<fs::path> inputs;
    for (const QString& path : pdf_merge_selection.paths()) {
        inputs.push_back(path_of(path));
    }
    MergeResult result;
    wait_for_work(shell_, [&] { result = merge_pdf_files(inputs, path_of(destination)); });
    if (!result.ok) {
        dialogs().show_error(
            window(), PDF_TITLE,
            shown(QStringLiteral("Gagal menggabungkan PDF:\n%1")).arg(shown(qtext(result.error))));
        return;
    }
    // result.merged, the count the merge reports, is shown with the destination path.
    dialogs().show_info(window(), PDF_TITLE,
                        shown(QStringLiteral("%1 PDF berhasil digabungkan ke:\n%2"))
                            .arg(QString::number(result.merged), destination));
}

void PdfPage::open_pdf_editor() {
    QString source = dialogs().open_file(window(), shown(QStringLiteral("Pilih PDF untuk diedit")), QString(),
                                         PDF_ANY_CASE);
    if (source.isEmpty()) {
        return;
    }
    OpenResult opened;
    PdfBytes as_opened;
    std::string unsaveable;
    // Opening the renderer and reading the file both run on the worker; when the renderer did not
    // open, the read is skipped and as_opened stays empty.
    wait_for_work(shell_, [&] {
        opened = open_renderer(path_of(source));
        if (opened.status != OpenResult::Status::opened) {
            return;
        }
        // A file the renderer repairs on the fly but the PDF library cannot read could be shown but
        // never saved: that is told now, before the user places anything on it.
        try {
            as_opened = read_readable_pdf(path_of(source));
        } catch (const std::exception& e) {
            unsaveable = error_text(e);
        }
    });
    // The outcomes are checked in this order: no renderer, a failed open, then a file the PDF
    // library cannot read; an editor opens only when all three pass.
    if (opened.status == OpenResult::Status::no_renderer) {
        dialogs().show_error(window(), TAB_EDIT,
                             shown(QStringLiteral("Preview membutuhkan %1 atau poppler-utils."))
                                 .arg(QLatin1String(MUPDF_NAME)));
        return;
    }
    if (opened.status == OpenResult::Status::failed) {
        dialogs().show_error(
            window(), TAB_EDIT,
            shown(QStringLiteral("Preview PDF gagal dibuka:\n%1")).arg(shown(qtext(opened.error))));
        return;
    }
    // Reached only with an opened renderer, so an empty as_opened here means the read failed and
    // unsaveable holds its reason.
    if (!as_opened) {
        dialogs().show_error(
            window(), TAB_EDIT,
            shown(
                QStringLiteral("PDF ini dapat ditampilkan, tetapi tidak dapat disimpan setelah diedit:\n%1"))
                .arg(qtext(unsaveable)));
        return;
    }
    // The renderer and the file's bytes move into the editor, so neither is used on this page
    // afterwards.
    auto* editor = new PdfEditor(shell_, path_of(source), std::move(opened.renderer), opened.first_page,
                                 std::move(as_opened));
    // Entries whose window has since been destroyed are null QPointers and are dropped before the
    // new editor is appended, keeping the vector oldest first.
    editors.erase(
        std::remove_if(editors.begin(), editors.end(), [](const auto& open) { return open.isNull(); }),
        editors.end());
    editors.push_back(editor);
    editor->show();
}

}  // namespace velmora
