#pragma once
// The translation pass: every known text of the window rewritten into the chosen language, in
// either direction.

#include <QString>
#include <optional>

class QObject;
class QWidget;

namespace velmora {

// Labels that show a changing value (status texts, figures written by events) are never rewritten.
void mark_observable(QWidget* widget);
bool is_observable(const QWidget* widget);

// The text of a known row in the chosen language, or nothing when the table does not know it.
std::optional<QString> translate_known(const QString& text, bool english);

// Every category name inside `text` in the chosen language.
QString substitute_category_names(QString text, bool english);

// The text of a known row in the chosen language (or "name: " and a known row), else the text as
// it is. Every text the window sets after a page was built goes through this, so a page never shows
// two languages at once.
QString in_language(const QString& text, bool english);

// What the pass writes for a text: the known row's text, else the text with category names replaced.
QString translate_text(const QString& text, bool english);

// The pass itself: every label and button below `root` that is not observable.
void translate_widget_tree(QObject* root, bool english);

// A window built after the last pass (the PDF editor, its forms): its title and its tree.
void translate_window(QWidget* window, bool english);

// The navigation label of a rail item (by its English key) in the chosen language.
QString navigation_label(const QString& key, bool english);

}  // namespace velmora
