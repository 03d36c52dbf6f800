#pragma once
// The colour table and the one style sheet that every page of the window uses.
//
// Buttons and other widgets pick a named look through dynamic properties: `variant` on buttons
// ("Primary", "Ghost", "Danger", "Browser", "Editor"; none is the plain look), `role` on labels,
// frames and check boxes (page titles, cards, statistic boxes, option check boxes...).

#include <QFont>
#include <QString>

class QWidget;
class QAbstractButton;

namespace velmora {

// The colour table: every colour the pages share.
namespace C {
inline constexpr const char* bg = "#c5d9f2";
inline constexpr const char* nav = "#14264a";
inline constexpr const char* panel = "#e6f0fc";
inline constexpr const char* panel2 = "#b4cdec";
inline constexpr const char* ink = "#10264a";
inline constexpr const char* muted = "#4a6489";
inline constexpr const char* blue = "#0b74c9";
inline constexpr const char* line = "#a6c2e6";
inline constexpr const char* green = "#0f9d74";
inline constexpr const char* red = "#d63a4f";
inline constexpr const char* amber = "#b7791f";
inline constexpr const char* nav_accent = "#5ad3f5";
inline constexpr const char* nav_green = "#3ee0b0";
inline constexpr const char* nav_red = "#ff8a9a";
}  // namespace C

// Text shades of the table's colours. The table's values stay for fills, stripes, bars and borders;
// text drawn in these reads at 4.5:1 or more on the light backgrounds it sits on: the panels, the
// tables' odd rows and the pale green pills (muted: also the window background).
namespace C_TEXT {
inline constexpr const char* green = "#0b7657";
inline constexpr const char* red = "#c4293e";
inline constexpr const char* amber = "#8d5d18";
inline constexpr const char* blue = "#0a69b7";
inline constexpr const char* muted = "#475f83";
}  // namespace C_TEXT

// The selection fill of the lists that draw their selected row in white: a shade of their blue
// under which white reads at 4.5:1.
inline constexpr const char* WHITE_TEXT_SELECTION = "#147fa8";

inline constexpr const char* TEXT_FONT = "Segoe UI";

// The background of the odd rows of every table.
inline constexpr const char* ODD_ROW_BACKGROUND = "#dae8f8";

// Every named style of the window as one style sheet.
QString app_style_sheet();

// A style sheet with every "@name" of the colour table replaced by its colour: "@panel" and the
// other names of C, "@green_text" and the other shades of C_TEXT, "@white_text_selection".
QString with_colours(QString sheet);

// A font of the given family, point size and weight.
QFont ui_font(double points, bool bold = false, const QString& family = TEXT_FONT);

// Gives a button one of the named looks ("" is the plain look).
void set_variant(QAbstractButton* button, const char* variant);

// Gives a widget a named role of the style sheet.
void set_role(QWidget* widget, const char* role);

// Sets a dynamic property and lets the style sheet see the change (on the widget and everything in it).
void set_style_property(QWidget* widget, const char* name, const QVariant& value);

// Re-applies the style sheet to a widget and its descendants after a property change.
void repolish(QWidget* widget);

// A label's text colour, set on the label itself (values, pills and figures change colour at run time).
void set_text_colour(QWidget* widget, const QString& colour);

}  // namespace velmora
