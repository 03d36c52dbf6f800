/*
 * Factories that create widgets already parented, tagged with a style role or look, and placed
 * into layouts. role_label and styled_label make plain-text labels; the header, card, card row and
 * stat box helpers combine them with frames and layouts and return the pieces a caller keeps.
 */
#include "app/ui/page_kit.h"

#include <QBoxLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/ui/theme.h"

namespace velmora {

QLabel* role_label(const QString& text, const char* role, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Names, paths, server replies and tool output are shown as written, never read as markup.
    label->setTextFormat(Qt::PlainText);
    // With nullptr no "role" property is set, so only the sheet's general QLabel rules and those
    // of its containers apply.
    if (role != nullptr) {
        set_role(label, role);
    }
    return label;
}

QLabel* styled_label(const QString& text, const QString& font, const char* colour, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    // The label's own sheet takes precedence over the application sheet for it. Example: font
    // "bold 10pt" gives "font: bold 10pt "Segoe UI"; color: <colour>;".
    label->setStyleSheet(
        QStringLiteral("font: %1 \"Segoe UI\"; color: %2;").arg(font, QLatin1String(colour)));
    return label;
}

QLabel* page_title(const QString& title, QWidget* parent) {
    return role_label(title, "page_title", parent);
}

PageHeader page_header(QBoxLayout* column, QWidget* parent, const QString& title, const QString& subtitle,
                       int indent, const char* subtitle_role) {
    PageHeader header;
    header.title = page_title(title, parent);
    // Zero leaves the label's margins untouched, so the title sits at the column's edge.
    if (indent != 0) {
        header.title->setContentsMargins(indent, 0, 0, 0);
    }
    column->addWidget(header.title);
    // An empty subtitle adds neither the 8-pixel spacing nor a label; header.subtitle stays null.
    if (!subtitle.isEmpty()) {
        column->addSpacing(8);
        header.subtitle = role_label(subtitle, subtitle_role, parent);
        if (indent != 0) {
            header.subtitle->setContentsMargins(indent, 0, 0, 0);
        }
        column->addWidget(header.subtitle);
    }
    return header;
}

QPushButton* page_button(const QString& text, const char* name, const char* variant, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    if (variant != nullptr) {
        set_variant(button, variant);
    }
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

Card card(QWidget* parent, const char* name, int top, int bottom) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QLatin1String(name));
    set_role(frame, "card");
    auto* column = new QVBoxLayout(frame);
    // The sides are fixed at 24 pixels and the spacing at 0, so any gaps between the contents are
    // added by the caller.
    column->setContentsMargins(24, top, 24, bottom);
    column->setSpacing(0);
    return {frame, column};
}

Card titled_card(QWidget* parent, const char* name, const QString& title, int top, int gap, int bottom) {
    Card built = card(parent, name, top, bottom);
    built.column->addWidget(role_label(title, "card_title", built.frame));
    built.column->addSpacing(gap);
    return built;
}

QHBoxLayout* card_row(QWidget* card, int top, int bottom) {
    // Created without a parent; it is owned once the caller adds it to a layout.
    auto* row = new QHBoxLayout();
    row->setContentsMargins(38, top, 38, bottom);
    row->addWidget(card);
    return row;
}

StatBox stat_box(QWidget* parent, const QString& caption, const QString& value, const char* value_role) {
    auto* frame = new QFrame(parent);
    set_role(frame, "stat_box");
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(14, 10, 14, 10);
    column->setSpacing(2);
    column->addWidget(role_label(caption, "stat_caption", frame));
    // Returned separately so the caller can update the shown value later.
    QLabel* shown = role_label(value, value_role, frame);
    column->addWidget(shown);
    return {frame, shown};
}

}  // namespace velmora
