/*
 * Builds a themed confirmation dialog from a ModalDialogSpec. It has a 4-pixel accent strip above
 * a body frame holding a heading row with an optional logo, a wrapped message and a right-aligned
 * pair of accept and Cancel buttons. Each part gets an object name made from spec.name and a
 * suffix, so the theme and tests can address it. build_modal_dialog only builds; the caller
 * connects the returned buttons and then calls present_dialog, which shows the dialog without
 * waiting for it.
 */
#include "app/ui/modal_dialog.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/ui/theme.h"

namespace velmora {
namespace {

QString part_name(const ModalDialogSpec& spec, const char* part) {
    // Example: a spec named "exit" and the part "accept" give "exit_accept".
    return spec.name + QLatin1Char('_') + QLatin1String(part);
}

QPushButton* dialog_button(const QString& text, const QString& name, const char* variant, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    set_variant(button, variant);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}  // namespace

ModalDialog build_modal_dialog(QWidget* owner, const ModalDialogSpec& spec) {
    auto* dialog = new QDialog(owner);
    dialog->setObjectName(part_name(spec, "dialog"));
    // The dialog deletes itself once closed, so the returned pointers are valid only until then;
    // as a child of the owner, it is also deleted with the owner.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(spec.title);
    // Blocks input to every other window of the program while it is open, even though
    // present_dialog returns at once.
    dialog->setWindowModality(Qt::ApplicationModal);

    auto* outer = new QVBoxLayout(dialog);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* accent = new QFrame(dialog);
    accent->setObjectName(part_name(spec, "accent"));
    accent->setFixedHeight(4);
    outer->addWidget(accent);

    auto* body = new QFrame(dialog);
    body->setObjectName(part_name(spec, "body"));
    auto* body_holder = new QVBoxLayout();
    // There is no top margin, so the body sits right under the accent strip; spec.border frames
    // the other three sides.
    body_holder->setContentsMargins(spec.border, 0, spec.border, spec.border);
    body_holder->addWidget(body);
    outer->addLayout(body_holder, 1);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* heading_row = new QHBoxLayout();
    heading_row->setContentsMargins(25, spec.top, 25, 0);
    heading_row->setSpacing(12);
    if (!spec.logo.isNull()) {
        auto* logo = new QLabel(body);
        logo->setObjectName(part_name(spec, "logo"));
        logo->setPixmap(spec.logo);
        heading_row->addWidget(logo);
    }
    auto* heading = new QLabel(spec.heading, body);
    // Plain text, so the heading and message are never read as markup.
    heading->setTextFormat(Qt::PlainText);
    heading->setObjectName(part_name(spec, "heading"));
    heading->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    heading_row->addWidget(heading, 1, Qt::AlignVCenter);
    column->addLayout(heading_row);

    auto* message = new QLabel(spec.message, body);
    message->setTextFormat(Qt::PlainText);
    message->setObjectName(part_name(spec, "message"));
    message->setWordWrap(true);
    // A fixed width makes the wrapping break at spec.message_width instead of widening the dialog.
    message->setFixedWidth(spec.message_width);
    message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* message_row = new QHBoxLayout();
    message_row->setContentsMargins(25, spec.gap, 0, 20);
    message_row->addWidget(message);
    message_row->addStretch(1);
    column->addLayout(message_row);
    column->addStretch(1);

    ModalDialog built{dialog, nullptr, nullptr};
    auto* actions = new QHBoxLayout();
    actions->setContentsMargins(25, 0, 25, spec.bottom);
    actions->setSpacing(8);
    actions->addStretch(1);
    // Accept uses the Danger look and Cancel the Ghost look; Cancel's text is fixed here, while
    // the accept text comes from the spec.
    built.accept = dialog_button(spec.accept_text, part_name(spec, "accept"), "Danger", body);
    built.cancel = dialog_button(QStringLiteral("Cancel"), part_name(spec, "cancel"), "Ghost", body);
    actions->addWidget(built.accept);
    actions->addWidget(built.cancel);
    column->addLayout(actions);

    // A fixed size, so the layout's size hints never resize the dialog; the contents must fit in
    // spec.width by spec.height.
    dialog->setFixedSize(spec.width, spec.height);
    return built;
}

void present_dialog(QDialog* dialog) {
    // raise and activateWindow bring the dialog in front of windows that cover it and ask for the
    // keyboard focus.
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

}  // namespace velmora
