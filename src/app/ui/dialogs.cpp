/*
 * Implements the toolkit-backed dialogs. The four message kinds share one helper that builds a
 * modal box showing plain text and returns the button that was pressed. The file and text prompts
 * call the toolkit's own dialogs and turn a cancel into an empty path, an empty list or no value.
 * Each call blocks in the dialog's own event loop until the user answers.
 */
#include "app/ui/dialogs.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace velmora {
namespace {

// The box lives on the stack, so it is destroyed as soon as exec returns; the int that exec gives
// back is the pressed standard button, cast back to its enum.
QMessageBox::StandardButton show_box(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                     const QString& text, QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton default_button) {
    QMessageBox box(icon, title, text, buttons, parent);
    // Paths, drive names and tool output are shown as they are, never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(default_button);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace

bool QtDialogs::ask_yes_no(QWidget* parent, const QString& title, const QString& text) {
    // Yes is the default button, so Enter answers yes; any other outcome, including closing the
    // box, gives false.
    return show_box(parent, QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                    QMessageBox::Yes) == QMessageBox::Yes;
}

void QtDialogs::show_info(QWidget* parent, const QString& title, const QString& text) {
    // The three notices differ only in their icon; each has a single Ok button, and its result is
    // ignored.
    show_box(parent, QMessageBox::Information, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

void QtDialogs::show_warning(QWidget* parent, const QString& title, const QString& text) {
    show_box(parent, QMessageBox::Warning, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

void QtDialogs::show_error(QWidget* parent, const QString& title, const QString& text) {
    show_box(parent, QMessageBox::Critical, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

QString QtDialogs::choose_folder(QWidget* parent, const QString& title, const QString& start) {
    return QFileDialog::getExistingDirectory(parent, title, start);
}

QString QtDialogs::open_file(QWidget* parent, const QString& title, const QString& start,
                             const QString& filters) {
    return QFileDialog::getOpenFileName(parent, title, start, filters);
}

QStringList QtDialogs::open_files(QWidget* parent, const QString& title, const QString& start,
                                  const QString& filters) {
    return QFileDialog::getOpenFileNames(parent, title, start, filters);
}

QString QtDialogs::save_file(QWidget* parent, const QString& title, const QString& start,
                             const QString& filters, const QString& default_suffix) {
    // A dialog object, rather than a one-call helper, is what allows the default suffix to be set.
    QFileDialog dialog(parent, title, start, filters);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Added to the typed name before the dialog asks about replacing an existing file.
    dialog.setDefaultSuffix(default_suffix);
    // A cancel, or an accepted dialog with no selection, gives an empty text as the interface's
    // cancel rule requires; otherwise the first selected path is returned.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().front();
}

std::optional<QString> QtDialogs::ask_text(QWidget* parent, const QString& title, const QString& label,
                                           const QString& text, bool masked) {
    bool ok = false;
    // ok is false only on cancel, so an accepted empty line returns an empty string while a cancel
    // returns nullopt.
    QString value = QInputDialog::getText(parent, title, label,
                                          masked ? QLineEdit::Password : QLineEdit::Normal, text, &ok);
    if (!ok) {
        return std::nullopt;
    }
    return value;
}

}  // namespace velmora
