/*
 * Builds the application style sheet and the helpers that style widgets through it. A fixed sheet
 * written with @-named placeholders has real colours put in by with_colours, whose table maps each
 * placeholder to a constant of the colour table; app_style_sheet returns that result. Widgets pick
 * their rules through dynamic properties ("role", "variant", and state properties such as "fill"
 * or "active") and through object names. set_role only tags a widget, while set_variant and
 * set_style_property also repolish it and its descendants so the sheet is matched again. ui_font
 * and set_text_colour cover fonts and colours given outside the sheet.
 */
#include "app/ui/theme.h"

#include <QAbstractButton>
#include <QStyle>
#include <QVariant>
#include <QWidget>

namespace velmora {
// Works on its own copy of the sheet and returns it. The pairs are applied in array order as plain
// text replacements, so a key must come before any shorter key that is its prefix. That is why
// "@nav_accent", "@nav_green" and "@nav_red" precede "@nav", and "@muted_text" precedes "@muted".
// A placeholder missing from the table stays in the sheet as written.
QString with_colours(QString sheet) {
    // The table is a local array, rebuilt on each call. A new key that shares a prefix with an
    // existing one must go ahead of the shorter key; for example, a "@panel3" would belong beside
    // "@panel2", above "@panel".
    const std::pair<const char*, const char*> colours[] = {
        {"@white_text_selection", WHITE_TEXT_SELECTION},
        {"@green_text", C_TEXT::green},
        {"@blue_text", C_TEXT::blue},
        {"@muted_text", C_TEXT::muted},
        {"@nav_accent", C::nav_accent},
        {"@nav_green", C::nav_green},
        {"@nav_red", C::nav_red},
        {"@panel2", C::panel2},
        {"@panel", C::panel},
        {"@muted", C::muted},
        {"@green", C::green},
        {"@amber", C::amber},
        {"@blue", C::blue},
        {"@line", C::line},
        {"@nav", C::nav},
        {"@ink", C::ink},
        {"@red", C::red},
        {"@bg", C::bg},
    };
    // Longer keys first, so "@panel2" is not read as "@panel" followed by "2", nor "@green_text" as
    // "@green" followed by "_text".
    for (const auto& [key, value] : colours) {
        // QString::replace rewrites every occurrence, case-sensitively, so one pass covers all
        // uses of a placeholder across the sheet, such as the many "@bg" and "@ink" rules.
        sheet.replace(QLatin1String(key), QLatin1String(value));
    }
    return sheet;
}

namespace {

// Flat looks: the fill is also the border colour, border width 0, no focus ring.
constexpr const char* SHEET = R"QSS(
QMainWindow, QWidget#content, QWidget#page_area, QWidget#page_spacer, QScrollArea#content_area,
QScrollArea#content_area > QWidget > QWidget#content { background: @bg; }
QWidget { font-family: "Segoe UI"; font-size: 10pt; color: @ink; }
QToolTip { color: @ink; background: #f8fbff; border: 1px solid @line; }

/* Buttons. Plain is the default; the named looks override what they set themselves. */
QPushButton { background: @panel2; color: @ink; font: 10pt "Segoe UI"; padding: 10px 16px;
              border: 0; outline: 0; }
QPushButton:hover { background: #a3c0e6; }
QPushButton:pressed { background: #8fb2e0; }
QPushButton:disabled { background: #d4dde9; color: #8a9bb5; }

QPushButton[variant="Primary"] { background: #19b8ec; color: #06264d; font: bold 10pt "Segoe UI";
                                 padding: 11px 20px; }
QPushButton[variant="Primary"]:hover { background: #4fd3f7; }
QPushButton[variant="Primary"]:pressed { background: #0e9fd0; }
QPushButton[variant="Primary"]:disabled { background: #a9cbe6; color: #5f7a9c; }

QPushButton[variant="Ghost"] { background: @panel2; color: @ink; padding: 10px 16px; }
QPushButton[variant="Ghost"]:hover { background: #a3c0e6; }
QPushButton[variant="Ghost"]:pressed { background: #8fb2e0; }
QPushButton[variant="Ghost"]:disabled { background: #d4dde9; color: #8a9bb5; }

QPushButton[variant="Browser"] { background: @panel2; color: @ink; font: bold 10pt "Segoe UI";
                                 padding: 11px 16px; border: 1px solid @panel2; }
QPushButton[variant="Browser"]:hover { background: #a3c0e6; border: 1px solid @blue; }
QPushButton[variant="Browser"]:pressed { background: #8fb2e0; }

QPushButton[variant="Danger"] { background: #e12f35; color: white; font: bold 10pt "Segoe UI";
                                padding: 10px 18px; }
QPushButton[variant="Danger"]:hover { background: #e91d23; }
QPushButton[variant="Danger"]:pressed { background: #c93a3f; }
QPushButton[variant="Danger"]:disabled { background: #4a2833; color: #c9a3ad; }

QPushButton[variant="Editor"], QToolButton[variant="Editor"] {
    background: #eef2f3; color: #0f172a; font: 11pt "Segoe UI Symbol"; padding: 7px 10px; border: 0; }
QPushButton[variant="Editor"]:hover, QToolButton[variant="Editor"]:hover { background: #dbe7ff; color: #0f172a; }
QPushButton[variant="Editor"]:pressed, QToolButton[variant="Editor"]:pressed { background: #bcd4ff; }

/* Drop-down lists (the VPN look) and their popup lists. */
QComboBox { padding: 8px; background: #f8fbff; color: @ink; border: 1px solid @line;
            selection-background-color: #f8fbff; selection-color: @ink; }
QComboBox:focus { border: 1px solid @blue; }
/* The field keeps its colour under the pointer; only the arrow area lights up. */
QComboBox::drop-down { background: @panel2; width: 22px; border: 0; }
QComboBox::drop-down:hover { background: #a3c0e6; }
QComboBox::down-arrow { image: url(:/ui/arrow-down.png); width: 14px; height: 14px; }
QComboBox QAbstractItemView { background: #f8fbff; color: @ink; selection-background-color: @blue;
                              selection-color: white; font: 10pt "Segoe UI"; border: 1px solid @line; }

/* Scroll bars. */
QScrollBar:vertical { background: @bg; width: 14px; margin: 12px 0 12px 0; border: 0; }
QScrollBar:horizontal { background: @bg; height: 14px; margin: 0 12px 0 12px; border: 0; }
QScrollBar::handle { background: #a3c0e6; border: 0; }
QScrollBar::handle:vertical { min-height: 24px; }
QScrollBar::handle:horizontal { min-width: 24px; }
QScrollBar::handle:hover { background: #7fa6dc; }
QScrollBar::handle:pressed { background: @blue; }
QScrollBar::add-line, QScrollBar::sub-line { background: @bg; border: 0; }
QScrollBar::add-line:vertical { height: 12px; subcontrol-position: bottom; subcontrol-origin: margin; }
QScrollBar::sub-line:vertical { height: 12px; subcontrol-position: top; subcontrol-origin: margin; }
QScrollBar::add-line:horizontal { width: 12px; subcontrol-position: right; subcontrol-origin: margin; }
QScrollBar::sub-line:horizontal { width: 12px; subcontrol-position: left; subcontrol-origin: margin; }
QScrollBar::add-page, QScrollBar::sub-page { background: @bg; }
QScrollBar::up-arrow, QScrollBar::down-arrow, QScrollBar::left-arrow, QScrollBar::right-arrow {
    width: 6px; height: 6px; background: @muted; }

/* Tables. */
QTableView, QTreeView, QListView { background: @panel; color: #10264a; border: 0; font: 10pt "Segoe UI";
                                   selection-background-color: #9cc6f0; selection-color: @ink;
                                   gridline-color: @panel; outline: 0; }
QHeaderView { background: #d3e3f6; border: 0; }
QHeaderView::section { background: #d3e3f6; color: @muted; font: bold 9pt "Segoe UI"; padding: 10px 14px;
                       border: 0; }
QHeaderView::section:hover { background: #d6e5f8; }

/* Progress bar. */
QProgressBar { background: #d3e3f6; border: 0; max-height: 8px; min-height: 8px; }
QProgressBar::chunk { background: @blue; }

/* Option check boxes on panels. */
QCheckBox[role="option"] { background: #e6f0fc; color: @ink; font: bold 10pt "Segoe UI"; spacing: 6px;
                           padding: 2px 0; border: 0; outline: 0; }
QCheckBox[role="category"] { background: #e6f0fc; color: @ink; font: 10pt "Segoe UI"; spacing: 6px;
                             padding: 2px 0; border: 0; outline: 0; }
QCheckBox[role="option"]::indicator:checked, QCheckBox[role="category"]::indicator:checked {
    background: #b4cdec; border: 1px solid @muted; image: url(:/ui/check.png); }
QCheckBox[role="option"]::indicator:unchecked, QCheckBox[role="category"]::indicator:unchecked {
    background: white; border: 1px solid @muted; }

/* The VPN form. */
QLabel[role="vpn_label"] { font: bold 10pt "Segoe UI"; color: @muted; }
QLabel[role="vpn_status"] { font: 10pt "Segoe UI"; }
QLineEdit[role="vpn_entry"] { background: #f8fbff; color: @ink; border: 1px solid @line; padding: 8px 6px;
                              font: 11pt "Segoe UI"; selection-background-color: @blue;
                              lineedit-password-character: 8226; }
QLineEdit[role="vpn_entry"]:focus { border: 1px solid @blue; }
QLineEdit[role="vpn_entry"]:disabled { color: @muted; }
QCheckBox[role="vpn_remember"] { background: @panel; color: @muted; font: 9pt "Segoe UI"; border: 0; outline: 0;
                                 margin-top: 10px; }
QCheckBox[role="vpn_remember"]:hover, QCheckBox[role="vpn_remember"]:pressed { color: @ink; }
QCheckBox[role="vpn_remember"]::indicator { background: #f8fbff; border: 1px solid @muted; }
QCheckBox[role="vpn_remember"]::indicator:checked { image: url(:/ui/check.png); }

/* Page look shared by the pages. */
QLabel[role="page_title"] { font: bold 24pt "Segoe UI"; color: @ink; background: @bg; }
QLabel[role="subtitle"] { font: 11pt "Segoe UI"; color: @muted_text; background: @bg; }
QFrame[role="card"] { background: @panel; border: 1px solid @line; }
QFrame[role="card"] QLabel { background: @panel; border: 0; }
QLabel[role="card_title"] { font: bold 14pt "Segoe UI"; color: @ink; }
QLabel[role="description"] { font: 10pt "Segoe UI"; color: @muted; }
QFrame[role="stat_box"] { background: #d3e3f6; border: 0; }
QFrame[role="stat_box"] QLabel { background: #d3e3f6; }
QLabel[role="stat_caption"] { font: bold 8pt "Segoe UI"; color: @muted; }
QLabel[role="stat_value"] { font: bold 14pt "Segoe UI"; color: @blue_text; }

/* Reports page. */
QLabel[role="summary"] { font: 10pt "Segoe UI"; color: @muted_text; background: @bg; }
QLabel[role="report_figure_value"] { font: bold 22pt "Segoe UI"; }
QLabel[role="panel_title"] { font: bold 13pt "Segoe UI"; color: @ink; }

/* Settings page. */
QLabel[role="note"] { font: 9pt "Segoe UI"; color: @muted; }
QLabel[role="db_value"] { font: bold 13pt "Segoe UI"; color: @blue_text; }
QPushButton[variant="Link"] { background: #e6f0fc; color: @blue_text; font: 9pt "Segoe UI"; text-decoration: underline;
                              padding: 0; border: 0; text-align: left; }
QPushButton[variant="Link"]:hover, QPushButton[variant="Link"]:pressed { background: #e6f0fc; color: @ink; }

/* Navigation rail. */
QFrame#rail { background: @nav; }
QFrame#rail QLabel { background: @nav; }
QFrame#rail_separator { background: @line; }
QLabel#rail_glyph { font: bold 25pt "Segoe UI"; color: @nav_accent; }
QLabel#wordmark_name { font: bold 16pt "Segoe UI"; color: white; }
QLabel#wordmark_secure { font: bold 10pt "Segoe UI"; color: @nav_accent; }
QLabel#rail_tagline { font: bold 8pt "Segoe UI"; color: #9db2d1; }
QLabel#rail_caption { font: bold 8pt "Segoe UI"; color: #7f95b8; }
QLabel#rail_version { font: 8pt "Segoe UI"; color: #9db2d1; }
QLabel#rail_protection { font: bold 8pt "Segoe UI"; color: @nav_green; }
QLabel#rail_protection[protected="false"] { color: @nav_red; }

QFrame#nav_item, QFrame#nav_item QLabel { background: @nav; }
QFrame#nav_item[fill="active"], QFrame#nav_item[fill="active"] QLabel { background: #24426e; }
QFrame#nav_item[fill="hover"], QFrame#nav_item[fill="hover"] QLabel { background: #1c355c; }
QFrame#nav_marker { background: @nav; }
QFrame#nav_marker[active="true"] { background: @nav_accent; }
QLabel#nav_icon { color: @nav_accent; }
QLabel#nav_icon[active="true"] { color: white; }
QLabel#nav_text { color: white; font: 10pt "Segoe UI"; }
QLabel#nav_text[active="true"] { font: bold 10pt "Segoe UI"; }
QLabel#nav_dot { color: @nav_green; font: 9pt "Segoe UI"; }

QFrame#logout_item, QFrame#logout_item QLabel { background: @nav; color: #f87171; }
QFrame#logout_item[fill="hover"], QFrame#logout_item[fill="hover"] QLabel { background: #4a2a3e; }
QLabel#logout_text { font: bold 10pt "Segoe UI"; }

/* Dashboard. */
QLabel#dashboard_title { font: bold 25pt "Segoe UI"; color: @ink; background: @bg; }
QLabel#status_pill { background: #d2f2e6; color: @green_text; font: bold 10pt "Segoe UI"; padding: 7px 13px; }
QFrame#scan_card { background: @panel; border: 1px solid @line; }
QFrame#scan_card QLabel { background: @panel; border: 0; }
QFrame#scan_stripe { background: @green; border: 0; }
QFrame#scan_card QLabel#scan_badge { background: #d2f2e6; color: @green_text; font: bold 25pt "Segoe UI"; }
QLabel#scan_headline { font: bold 17pt "Segoe UI"; color: @ink; }
QLabel#scan_subline { font: 10pt "Segoe UI"; color: @muted; }
QFrame#progress_frame { background: #d3e3f6; border: 1px solid @line; }
QFrame#scan_card QLabel#scan_indicator { color: @blue_text; font: bold 10pt "Segoe UI"; }
QFrame[role="figure"] { background: @panel; border: 1px solid #a6c2e6; }
QFrame[role="figure"] QLabel { background: @panel; border: 0; }
QLabel[role="figure_caption"] { font: bold 8pt "Segoe UI"; color: @muted; }
QLabel[role="figure_value"] { font: bold 20pt "Segoe UI"; }
QLabel#activity_heading { font: bold 14pt "Segoe UI"; color: @ink; background: @bg; }
QFrame#activity_frame { background: @panel; border: 1px solid @line; }

/* Cleaner page and its confirmation dialog. */
QListWidget#duplicate_list { background: #f8fbff; color: #10264a; font: 9pt "Segoe UI"; border: 0; outline: 0;
                             selection-background-color: @white_text_selection; selection-color: white; }
QDialog#confirm_dialog { background: @panel; }
QFrame#confirm_accent { background: @blue; }
QFrame#confirm_body, QFrame#confirm_body QLabel { background: @panel; }
QLabel#confirm_heading { font: bold 15pt "Segoe UI"; color: @ink; }
QLabel#confirm_message { font: 10pt "Segoe UI"; color: @muted; }

/* Exit dialog. */
QDialog#exit_dialog { background: @panel; }
QFrame#exit_accent { background: @blue; }
QFrame#exit_body, QFrame#exit_body QLabel { background: @panel; }
QLabel#exit_heading { font: bold 16pt "Segoe UI"; color: @ink; }
QLabel#exit_message { font: 10pt "Segoe UI"; color: @muted; }
)QSS";

}  // namespace

// Rules select in three ways: the "variant" property for button looks, the "role" property for
// shared label, frame and check box styles, and object names for one-off parts such as the rail,
// the nav items, the dashboard and the dialogs named "confirm" and "exit". The state properties
// read by selectors ("fill", "active" and "protected") must be changed through set_style_property
// so the matching rule is picked up; a plain setProperty leaves the old look showing.
QString app_style_sheet() {
    // The substitution is redone on each call, and a new QString is returned each time.
    return with_colours(QString::fromUtf8(SHEET));
}

// Builds the font from the family, then sets a point size that may be fractional, such as 9.5.
// Bold is always set explicitly, so false clears it.
QFont ui_font(double points, bool bold, const QString& family) {
    QFont font(family);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// Matches the style sheet again against a widget and its whole subtree. Qt does not re-evaluate
// property selectors when a dynamic property changes, so a widget whose "variant" or "active"
// changes after it was polished keeps its old look until it is unpolished and polished again.
void repolish(QWidget* widget) {
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    // findChildren searches recursively, so labels nested inside a frame are included. They need
    // this because descendant rules such as QFrame#nav_item[fill="active"] QLabel depend on the
    // parent's property, not on their own.
    for (QWidget* child : widget->findChildren<QWidget*>()) {
        child->style()->unpolish(child);
        child->style()->polish(child);
    }
    // Schedules a repaint so the new look appears without waiting for another event.
    widget->update();
}

// Sets a dynamic property read by the sheet's selectors, and repolishes only when the value
// actually changes. Example: setting a nav marker's "active" to true twice repolishes it once,
// because the second call returns at the comparison. Since repolish walks the whole subtree,
// skipping unchanged values keeps repeated calls cheap.
void set_style_property(QWidget* widget, const char* name, const QVariant& value) {
    // A property that was never set reads as an invalid QVariant, which differs from a non-empty
    // string, so the first such call sets the property and repolishes.
    if (widget->property(name) == value) {
        return;
    }
    widget->setProperty(name, value);
    repolish(widget);
}

// The name must match a QPushButton[variant="..."] rule exactly (Primary, Ghost, Browser, Danger,
// Editor or Link). An unknown name leaves the plain QPushButton rules in force. Because this goes
// through set_style_property, the look can also change on a button that is already shown.
void set_variant(QAbstractButton* button, const char* variant) {
    set_style_property(button, "variant", QString::fromLatin1(variant));
}

// Only sets the "role" property, without repolishing, so it takes effect when the widget is first
// polished; page_kit calls it right after creating each widget. Changing the role of a widget that
// is already shown needs repolish or set_style_property before the change is seen.
void set_role(QWidget* widget, const char* role) {
    widget->setProperty("role", QString::fromLatin1(role));
}

// Replaces the widget's own style sheet with a single colour rule, so any earlier setStyleSheet on
// it is dropped, such as the font that styled_label sets. The colour text is inserted as given:
// "#e12f35" becomes "color: #e12f35;".
void set_text_colour(QWidget* widget, const QString& colour) {
    widget->setStyleSheet(QStringLiteral("color: %1;").arg(colour));
}

}  // namespace velmora
