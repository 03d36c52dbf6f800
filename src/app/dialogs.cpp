/*
 * Wraps Qt's standard message boxes, folder and file pickers and text prompt, and turns each into
 * a plain result. The yes/no question gives a bool, and the pickers give the chosen path as text,
 * empty when cancelled. The text prompt gives an optional text. Each call blocks in the dialog's
 * own event loop until the dialog closes.
 */
#include "app/dialogs.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace velmora {

bool QtDialogs::ask_yes_no(QWidget* parent, const QString& title, const QString& text) {
    // Yes is the default button, so Enter answers yes. Escape or closing the box gives No, and
    // every result other than Yes returns false.
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) ==
           QMessageBox::Yes;
}

void QtDialogs::show_info(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::information(parent, title, text);
}

void QtDialogs::show_warning(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::warning(parent, title, text);
}

void QtDialogs::show_error(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::critical(parent, title, text);
}

QString QtDialogs::choose_folder(QWidget* parent, const QString& title, const QString& start) {
    return QFileDialog::getExistingDirectory(parent, title, start);
}

QString QtDialogs::open_file(QWidget* parent, const QString& title, const QString& start,
                             const QString& filters) {
    return QFileDialog::getOpenFileName(parent, title, start, filters);
}

QString QtDialogs::save_file(QWidget* parent, const QString& title, const QString& start,
                             const QString& filters) {
    // The dialog asks before replacing an existing file unless told otherwise.
    return QFileDialog::getSaveFileName(parent, title, start, filters);
}

std::optional<QString> QtDialogs::ask_text(QWidget* parent, const QString& title, const QString& label,
                                           const QString& text, bool masked) {
    bool ok = false;
    // `masked` switches the field to password echo. `ok` tells a cancelled prompt from an accepted
    // empty one.
    QString value = QInputDialog::getText(parent, title, label,
                                          masked ? QLineEdit::Password : QLineEdit::Normal, text, &ok);
    // Cancel gives nullopt, while OK with an empty field returns an empty QString.
    if (!ok) {
        return std::nullopt;
    }
    return value;
}

}  // namespace velmora
