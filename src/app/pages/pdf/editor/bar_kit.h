#pragma once
// What the font bar and the shape bar are built from.

#include <QString>

class QHBoxLayout;
class QLabel;
class QWidget;

namespace velmora {

// Gives `bar` the bars' background and a row without gaps of its own.
QHBoxLayout* start_bar(QWidget* bar);
// A label in the bars' dark text colour.
QLabel* bar_label(const QString& text, QWidget* parent);
// Fixes a field's width to about `characters` digits.
void set_width_in_characters(QWidget* field, int characters);

}  // namespace velmora
