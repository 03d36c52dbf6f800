// Logout: a small confirmation dialog of our own; "Exit" destroys the main window, which ends the
// program. Nothing is saved or stopped first: settings are saved when they change, and worker and
// monitor threads end with the process.

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/theme.h"
#include "app/velmora_secure.h"

namespace velmora {

// While exit_dialog is set, a further call only raises that dialog instead of building a second
// one.
void VelmoraSecure::exit_app() {
    if (exit_dialog) {
        exit_dialog->raise();
        return;
    }
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("exit_dialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Exit Velmora Secure"));
    dialog->setWindowModality(Qt::ApplicationModal);
    // Stored so that the check above finds this dialog on the next call.
    exit_dialog = dialog;

    auto* outer = new QVBoxLayout(dialog);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* accent = new QFrame(dialog);
    accent->setObjectName(QStringLiteral("exit_accent"));
    accent->setFixedHeight(4);
    outer->addWidget(accent);

    auto* body = new QFrame(dialog);
    body->setObjectName(QStringLiteral("exit_body"));
    // The body sits in its own layout with margins of 1, 0, 1 and 1. This leaves a one-pixel strip
    // of the dialog on the left, right and bottom sides of the body.
    auto* body_holder = new QVBoxLayout();
    body_holder->setContentsMargins(1, 0, 1, 1);
    body_holder->addWidget(body);
    outer->addLayout(body_holder, 1);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* heading_row = new QHBoxLayout();
    heading_row->setContentsMargins(25, 28, 25, 0);
    heading_row->setSpacing(12);
    // The logo label is added only when an application icon is loaded. Without one, the heading
    // starts at the row's 25-pixel left margin.
    if (!app_icon.isNull()) {
        auto* logo = new QLabel(body);
        logo->setObjectName(QStringLiteral("exit_logo"));
        logo->setPixmap(app_icon);
        heading_row->addWidget(logo);
    }
    auto* heading = new QLabel(QStringLiteral("Exit Velmora Secure?"), body);
    heading->setObjectName(QStringLiteral("exit_heading"));
    heading_row->addWidget(heading, 1, Qt::AlignVCenter);
    column->addLayout(heading_row);

    auto* message =
        new QLabel(QStringLiteral("Are you sure you want to close the protection dashboard?"), body);
    message->setObjectName(QStringLiteral("exit_message"));
    message->setWordWrap(true);
    // The body is 428 pixels wide: 430 less the two one-pixel margins. Of that, 25 go to the row's
    // left margin and 360 to the text, leaving 43 for the stretch.
    message->setFixedWidth(360);
    message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* message_row = new QHBoxLayout();
    message_row->setContentsMargins(25, 14, 0, 20);
    message_row->addWidget(message);
    message_row->addStretch(1);
    column->addLayout(message_row);
    column->addStretch(1);

    auto* actions = new QHBoxLayout();
    actions->setContentsMargins(25, 0, 25, 20);
    actions->setSpacing(8);
    actions->addStretch(1);
    auto* exit_button = new QPushButton(QStringLiteral("Exit"), body);
    exit_button->setObjectName(QStringLiteral("exit_confirm"));
    set_variant(exit_button, "Danger");
    auto* cancel_button = new QPushButton(QStringLiteral("Cancel"), body);
    cancel_button->setObjectName(QStringLiteral("exit_cancel"));
    set_variant(cancel_button, "Ghost");
    actions->addWidget(exit_button);
    actions->addWidget(cancel_button);
    column->addLayout(actions);

    // Closing it through the window manager is the same as "Cancel".
    connect(cancel_button, &QPushButton::clicked, dialog, &QDialog::close);
    // Exit calls close() on the main window, not on the dialog. Using `this` as the context ties
    // the connection to the window's lifetime.
    connect(exit_button, &QPushButton::clicked, this, [this] { close(); });

    // The same 430 by 250 size is passed to center_child_window, so the dialog is placed by the
    // size it really has.
    dialog->setFixedSize(430, 250);
    center_child_window(dialog, 430, 250);
    // show() returns at once. ApplicationModal keeps the other windows from taking input while the
    // dialog is open.
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

}  // namespace velmora
