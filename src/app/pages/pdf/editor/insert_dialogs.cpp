/*
 * Builds the editor's two insert dialogs from shared helpers: one style sheet, a heading label,
 * the modal setup, and a text entry sized in characters. SignatureMenu records which of its two
 * buttons was clicked in choice_ and accepts; closing it any other way leaves choice_ at
 * cancelled. QrForm collects a name, a time and a size. Its generate step checks the name, builds
 * the code's text and side, and writes the picture. Only when all of that succeeds does it store
 * the result and accept, so generated() is filled only for an accepted form. Messages go through
 * the Dialogs service, in the main window's language.
 */
#include "app/pages/pdf/editor/insert_dialogs.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/language/translation.h"
#include "app/pages/pdf/editor/qr_insert.h"
#include "app/ui/dialogs.h"
#include "app/ui/page_kit.h"
#include "app/ui/shell.h"
#include "app/ui/text_convert.h"
#include "app/ui/theme.h"
#include "storage/json_file.h"

namespace velmora {
namespace {

// The panel background, the entries' flat look with a ring that turns blue with the focus.
QString form_style() {
    // The arg call fills %1 to %5 in order: the panel colour behind the dialog and its labels, the
    // ink colour for the heading and entry text, the muted colour for the intro and field labels,
    // the line colour for the entry border, and blue for the focused border. The heading and intro
    // selectors match the object names set in heading() and in QrForm.
    return QStringLiteral(
               "QDialog { background: %1; }"
               "QLabel { background: %1; }"
               "QLabel#insert_heading { color: %2; font: bold 12pt \"Segoe UI\"; }"
               "QLabel#insert_intro { color: %3; font: 9pt \"Segoe UI\"; }"
               "QLabel[role=\"insert_label\"] { color: %3; font: 10pt \"Segoe UI\"; }"
               "QLineEdit { background: #f8fbff; color: %2; border: 1px solid %4; padding: 6px 4px;"
               " font: 10pt \"Segoe UI\"; }"
               "QLineEdit:focus { border: 1px solid %5; }")
        .arg(QLatin1String(C::panel), QLatin1String(C::ink), QLatin1String(C::muted), QLatin1String(C::line),
             QLatin1String(C::blue));
}

QLabel* heading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Plain text keeps markup characters in a heading from being read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QStringLiteral("insert_heading"));
    return label;
}

void fixed_modal(QDialog* dialog, const QString& title) {
    dialog->setWindowTitle(title);
    dialog->setModal(true);
    dialog->setStyleSheet(form_style());
}

QLineEdit* entry(QWidget* parent, const char* name) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(QLatin1String(name));
    // 31 characters wide.
    field->setMinimumWidth(field->fontMetrics().averageCharWidth() * 31);
    return field;
}

// A message in the language of the main window the form belongs to.
QString shown_for(const QWidget* form, const QString& text) {
    // The language follows the main window the form belongs to, not a setting of the form itself.
    return in_language(text, Shell::english_for(form));
}

}  // namespace

SignatureMenu::SignatureMenu(QWidget* editor) : QDialog(editor) {
    fixed_modal(this, QStringLiteral("Tanda tangan / QR code"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(0);
    column->addWidget(heading(QStringLiteral("Pilih sumber"), this));
    column->addSpacing(12 + 4);
    upload_ = page_button(QStringLiteral("Upload gambar tanda tangan"), "signature_upload", nullptr, this);
    column->addWidget(upload_);
    column->addSpacing(4 + 4);
    qr_ = page_button(QStringLiteral("Buat QR code otomatis"), "signature_qr", nullptr, this);
    column->addWidget(qr_);
    column->setSizeConstraint(QLayout::SetFixedSize);  // not resizable
    // accept() ends exec() as accepted. These two handlers are the only places choice_ is set, so
    // Escape or the close button returns with cancelled.
    connect(upload_, &QPushButton::clicked, this, [this] {
        choice_ = SignatureChoice::upload_signature;
        accept();
    });
    connect(qr_, &QPushButton::clicked, this, [this] {
        choice_ = SignatureChoice::generate_qr;
        accept();
    });
}

QrForm::QrForm(QWidget* editor, Dialogs& dialogs, const QDateTime& now) : QDialog(editor), dialogs_(dialogs) {
    fixed_modal(this, QStringLiteral("Buat QR code"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(20, 18, 20, 20);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(0);
    grid->setColumnStretch(1, 1);

    grid->addWidget(heading(QStringLiteral("Buat QR code tanda tangan"), this), 0, 0, 1, 2);
    auto* intro = new QLabel(QStringLiteral("QR memuat nama dan waktu pembuatan."), this);
    intro->setTextFormat(Qt::PlainText);
    intro->setObjectName(QStringLiteral("insert_intro"));
    intro->setContentsMargins(0, 4, 0, 12);
    grid->addWidget(intro, 1, 0, 1, 2);

    name_ = entry(this, "qr_name");
    time_ = entry(this, "qr_time");
    // The time is only prefilled; the user may change it, and the text is used as typed.
    time_->setText(now.toString(QStringLiteral("dd-MM-yyyy HH:mm")));
    size_ = new QComboBox(this);
    size_->setObjectName(QStringLiteral("qr_size"));
    size_->addItems(QR_SIZES);
    // On a non-editable combo box this selects the matching item. If no item matches, the first
    // item, current after addItems, stays selected.
    size_->setCurrentText(DEFAULT_QR_SIZE);
    size_->setEditable(false);
    size_->setMinimumWidth(size_->fontMetrics().averageCharWidth() * 28);

    // Rows 0 and 1 hold the heading and the intro, so the fields start at row 2.
    int row = 2;
    for (auto [text, field] : {std::pair{QStringLiteral("Nama"), static_cast<QWidget*>(name_)},
                               std::pair{QStringLiteral("Waktu"), static_cast<QWidget*>(time_)},
                               std::pair{QStringLiteral("Ukuran QR"), static_cast<QWidget*>(size_)}}) {
        QLabel* label = role_label(text, "insert_label", this);
        label->setBuddy(field);  // names the field for assistive technology
        label->setContentsMargins(0, 6, 0, 6);
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row, 1);
        // Vertical spacing is 0, so this minimum height sets the gap between rows. For example, a
        // 24-pixel field gives a 36-pixel row.
        grid->setRowMinimumHeight(row, field->sizeHint().height() + 12);
        ++row;
    }
    generate_ = page_button(QStringLiteral("Generate QR code"), "qr_generate", "Primary", this);
    // The spacer takes a 12-pixel row of its own, and row++ puts the button in the row after it,
    // right-aligned in the field column.
    grid->addItem(new QSpacerItem(0, 12), row++, 1);
    grid->addWidget(generate_, row, 1, Qt::AlignRight);
    grid->setSizeConstraint(QLayout::SetFixedSize);  // not resizable
    connect(generate_, &QPushButton::clicked, this, [this] { generate(); });
}

void QrForm::generate() {
    // Trimming means a name of only spaces counts as empty. Returning without accept() keeps the
    // form open for a correction.
    if (name_->text().trimmed().isEmpty()) {
        dialogs_.show_warning(this, QStringLiteral("QR code"),
                              shown_for(this, QStringLiteral("Nama wajib diisi.")));
        return;
    }
    GeneratedQr made;
    // The name goes into the code untrimmed, exactly as typed.
    made.text = qr_text(name_->text(), time_->text());
    made.side = qr_side(size_->currentText());
    try {
        // write_qr_png throws on failure. The catch shows the error and returns, leaving
        // generated_ unchanged and the form open.
        made.path = write_qr_png(made.text, made.side);
    } catch (const std::exception& e) {
        dialogs_.show_error(
            this, QStringLiteral("QR code"),
            shown_for(this, QStringLiteral("QR code gagal dibuat:\n%1")).arg(qtext(error_text(e))));
        return;
    }
    // generated_ is assigned only here, just before accept().
    generated_ = made;
    accept();
}

}  // namespace velmora
