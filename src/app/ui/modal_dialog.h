#pragma once
// The window's own small modal dialogs (the cleaner's confirmation, the exit question): a blue
// accent strip, a heading with an optional logo, a wrapped message, and an accepting button of the
// Danger look beside "Cancel". Object names follow `name`: "<name>_dialog", "<name>_accent",
// "<name>_body", "<name>_heading", "<name>_message", "<name>_accept", "<name>_cancel".

#include <QPixmap>
#include <QString>

class QDialog;
class QPushButton;
class QWidget;

namespace velmora {

struct ModalDialogSpec {
    QString name;
    QString title;  // the window title
    QString heading;
    QString message;
    QString accept_text;
    QPixmap logo;  // left of the heading, when there is one
    int width = 0;
    int height = 0;
    int message_width = 0;
    int top = 0;     // above the heading
    int gap = 0;     // between the heading and the message
    int bottom = 0;  // below the buttons
    int border = 0;  // the body's inset from the dialog's sides and bottom
};

struct ModalDialog {
    QDialog* dialog = nullptr;
    QPushButton* accept = nullptr;
    QPushButton* cancel = nullptr;
};

// Builds the dialog, owned by `owner` and deleted when closed, at its fixed size; not shown yet.
ModalDialog build_modal_dialog(QWidget* owner, const ModalDialogSpec& spec);

// Shows the dialog in front, with the keyboard focus.
void present_dialog(QDialog* dialog);

}  // namespace velmora
