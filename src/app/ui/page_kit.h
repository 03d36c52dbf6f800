#pragma once
// The pieces every page is built from: the page header, labels of a named role, buttons of a named
// look, and cards (the panel colour with a 1-pixel border) whose contents sit 24 pixels from their
// sides.

#include <QString>

class QBoxLayout;
class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace velmora {

// A label of one of the style sheet's roles ("page_title", "subtitle", "card_title", "note", ...),
// or of none for nullptr. Its text is plain text: what it shows may come from outside.
QLabel* role_label(const QString& text, const char* role, QWidget* parent);

// A text in a font of its own ("9pt", "bold 10pt") and a colour of the colour table, for what the
// shared roles do not cover.
QLabel* styled_label(const QString& text, const QString& font, const char* colour, QWidget* parent);

// The page's title, for a page that places it in a row of its own.
QLabel* page_title(const QString& title, QWidget* parent);

struct PageHeader {
    QLabel* title = nullptr;
    QLabel* subtitle = nullptr;  // null for a page without one
};

// The page's title and, unless `subtitle` is empty, the subtitle (of `subtitle_role`) 8 pixels below
// it, added to `column`. `indent` moves both in from the column's edge, for a column whose cards
// reach its sides.
PageHeader page_header(QBoxLayout* column, QWidget* parent, const QString& title,
                       const QString& subtitle = {}, int indent = 0, const char* subtitle_role = "subtitle");

// A button with the pointing-hand cursor, of a named look (nullptr: the plain look).
QPushButton* page_button(const QString& text, const char* name, const char* variant, QWidget* parent);

struct Card {
    QFrame* frame = nullptr;
    QVBoxLayout* column = nullptr;  // what the card holds goes in here
};

// A card named `name`; its column has `top` above and `bottom` below its contents.
Card card(QWidget* parent, const char* name, int top = 0, int bottom = 0);

// A card whose column starts with its title and `gap` pixels below it.
Card titled_card(QWidget* parent, const char* name, const QString& title, int top, int gap, int bottom);

// A row that holds `card` 38 pixels from the page's sides, with `top` above and `bottom` below it.
QHBoxLayout* card_row(QWidget* card, int top = 0, int bottom = 0);

struct StatBox {
    QFrame* frame = nullptr;
    QLabel* value = nullptr;
};

// A small box with a caption in capitals over a value of the given role.
StatBox stat_box(QWidget* parent, const QString& caption, const QString& value, const char* value_role);

}  // namespace velmora
