// The cleaner's confirmation: a small modal dialog of our own with "Delete" and "Cancel". Nothing
// is deleted or moved unless "Delete" is pressed; closing it any other way is "Cancel".

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/theme.h"
#include "app/velmora_secure.h"

namespace velmora {
namespace {

constexpr int DIALOG_WIDTH = 440;
constexpr int DIALOG_HEIGHT = 215;
constexpr int MESSAGE_WIDTH = 385;

}  // namespace

// Shows the dialog and returns at once, before any button is pressed. `action` runs later, and
// only from the Delete button's click. Cancel, Escape or the window manager's close button all
// reject the dialog without running it.
void VelmoraSecure::confirm_action(const QString& title, const QString& message,
                                   std::function<void()> action) {
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("confirm_dialog"));
    // Qt deletes the dialog once it closes, so each call builds a fresh dialog and nothing here
    // keeps the pointer.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    dialog->setWindowModality(Qt::ApplicationModal);

    auto* outer = new QVBoxLayout(dialog);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* accent = new QFrame(dialog);
    accent->setObjectName(QStringLiteral("confirm_accent"));
    accent->setFixedHeight(4);
    outer->addWidget(accent);

    auto* body = new QFrame(dialog);
    body->setObjectName(QStringLiteral("confirm_body"));
    outer->addWidget(body, 1);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(25, 18, 25, 18);
    column->setSpacing(0);

    auto* heading = new QLabel(title, body);
    heading->setObjectName(QStringLiteral("confirm_title"));
    heading->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    column->addWidget(heading);
    column->addSpacing(12);
    auto* text = new QLabel(message, body);
    text->setObjectName(QStringLiteral("confirm_message"));
    text->setWordWrap(true);
    // The text is fixed at 385 pixels so it wraps instead of widening the dialog. With the body's
    // 25-pixel side margins, 25 + 385 + 25 = 435 of the 440-pixel width is used.
    text->setFixedWidth(MESSAGE_WIDTH);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(text);
    column->addSpacing(20);
    column->addStretch(1);

    auto* actions = new QHBoxLayout();
    actions->setSpacing(8);
    actions->addStretch(1);
    auto* confirm = new QPushButton(QStringLiteral("Delete"), body);
    confirm->setObjectName(QStringLiteral("confirm_delete"));
    set_variant(confirm, "Danger");
    confirm->setCursor(Qt::PointingHandCursor);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), body);
    cancel->setObjectName(QStringLiteral("confirm_cancel"));
    set_variant(cancel, "Ghost");
    cancel->setCursor(Qt::PointingHandCursor);
    actions->addWidget(confirm);
    actions->addWidget(cancel);
    column->addLayout(actions);

    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // The action is moved into the lambda once, so it is not copied per click.
    connect(confirm, &QPushButton::clicked, dialog, [dialog, action = std::move(action)] {
        std::function<void()> run = action;  // the dialog and this connection go first
        dialog->accept();
        // An empty std::function is skipped, so a caller that passes none gets a Delete button
        // that only closes the dialog.
        if (run) {
            run();
        }
    });

    // The same 440 by 215 size is passed to center_child_window, so the placement matches the
    // fixed size.
    dialog->setFixedSize(DIALOG_WIDTH, DIALOG_HEIGHT);
    center_child_window(dialog, DIALOG_WIDTH, DIALOG_HEIGHT);
    // show() rather than exec() keeps this call from blocking. ApplicationModal still stops the
    // other windows from taking input while the dialog is open.
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

}  // namespace velmora
