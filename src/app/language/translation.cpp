/*
 * Translates interface text between Indonesian and English with two hash tables built once from
 * three pair lists; the Indonesian text is the key. translate_known finds a text from either
 * language. in_language also translates the reason after a trailing ": ", and translate_text falls
 * back to replacing category names inside the text. translate_window and translate_widget_tree
 * walk a window's widgets and rewrite label and button texts, skipping standard dialogs and
 * widgets marked observable.
 */
#include "app/language/translation.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QHash>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

#include "app/language/translation_table.h"
#include "app/ui/text_convert.h"

namespace velmora {
namespace {

struct Tables {
    QHash<QString, QString> to_english;     // Indonesian key -> English value
    QHash<QString, QString> to_indonesian;  // English value -> Indonesian key
};

const Tables& tables() {
    // Built once, on first use, and only read afterwards.
    static const Tables built = [] {
        Tables t;
        // QHash::insert replaces an existing key. When two lists share an Indonesian or English
        // text, the pair read last wins in that table.
        for (const auto* rows : {&translation_pairs(), &pdf_tool_pairs(), &message_pairs()}) {
            for (const TranslationPair& pair : *rows) {
                t.to_english.insert(qtext(pair.indonesian), qtext(pair.english));
                t.to_indonesian.insert(qtext(pair.english), qtext(pair.indonesian));
            }
        }
        return t;
    }();
    return built;
}

constexpr const char* OBSERVABLE = "observable";

// The widget's own text, for the kinds of widget that have one.
std::optional<QString> own_text(const QWidget* widget) {
    if (auto* label = qobject_cast<const QLabel*>(widget)) {
        return label->text();
    }
    if (auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        return button->text();
    }
    return std::nullopt;
}

void set_own_text(QWidget* widget, const QString& text) {
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(text);
    }
}

// Message boxes, file dialogs and prompts show their texts as written, paths in them included.
bool is_standard_dialog(const QObject* object) {
    return qobject_cast<const QMessageBox*>(object) != nullptr ||
           qobject_cast<const QFileDialog*>(object) != nullptr ||
           qobject_cast<const QInputDialog*>(object) != nullptr;
}

}  // namespace

// Depth first, each widget before its children, children in creation order.
void translate_widget_tree(QObject* parent, bool english) {
    for (QObject* child : parent->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        // A skipped standard dialog's children are not walked either, so every text inside it
        // stays as written.
        if (widget == nullptr || is_standard_dialog(widget)) {
            continue;
        }
        // A widget marked observable keeps its own text, but its children are still walked below.
        if (!is_observable(widget)) {
            if (auto text = own_text(widget); text && !text->isEmpty()) {
                QString translated = translate_text(*text, english);
                // Only a changed text is set, so a text with no translation is never written back.
                if (translated != *text) {
                    set_own_text(widget, translated);
                }
            }
        }
        translate_widget_tree(widget, english);
    }
}

void translate_window(QWidget* window, bool english) {
    // The title goes through in_language rather than translate_text. A "name: reason" title gets
    // its reason translated, but category names inside it are not replaced.
    window->setWindowTitle(in_language(window->windowTitle(), english));
    translate_widget_tree(window, english);
}

void mark_observable(QWidget* widget) {
    widget->setProperty(OBSERVABLE, true);
}

bool is_observable(const QWidget* widget) {
    return widget->property(OBSERVABLE).toBool();
}

std::optional<QString> translate_known(const QString& text, bool english) {
    const Tables& t = tables();
    QString key;
    // A text found as an Indonesian key is its own key, and an English text is mapped back to its
    // key. Either language then translates both ways: to Indonesian the result is the key, to
    // English the key's English value.
    if (t.to_english.contains(text)) {
        key = text;
    } else if (auto it = t.to_indonesian.constFind(text); it != t.to_indonesian.constEnd()) {
        key = it.value();
    } else {
        return std::nullopt;
    }
    return english ? t.to_english.value(key) : key;
}

QString in_language(const QString& text, bool english) {
    if (auto known = translate_known(text, english)) {
        return *known;
    }
    // The engines name the file before their reason ("a.pdf: PDF ini dilindungi kata sandi").
    qsizetype colon = text.lastIndexOf(QStringLiteral(": "));
    // For "a.pdf: R", the last ": " is at index 5. If R is known, the result keeps "a.pdf: " and
    // replaces R. Requiring colon > 0 rules out a missing separator (-1) and a text that starts
    // with ": ".
    if (colon > 0) {
        if (auto reason = translate_known(text.mid(colon + 2), english)) {
            return text.left(colon + 2) + *reason;
        }
    }
    return text;
}

QString substitute_category_names(QString text, bool english) {
    // Every occurrence of each category name is replaced, case-sensitively and in list order. A
    // later name can therefore also match inside text that an earlier replacement produced.
    for (const TranslationPair& pair : category_names()) {
        QString from = qtext(english ? pair.indonesian : pair.english);
        QString to = qtext(english ? pair.english : pair.indonesian);
        text.replace(from, to, Qt::CaseSensitive);
    }
    return text;
}

QString translate_text(const QString& text, bool english) {
    if (auto known = translate_known(text, english)) {
        return *known;
    }
    return substitute_category_names(text, english);
}

QString navigation_label(const QString& key, bool english) {
    for (const NavLabel& label : navigation_labels()) {
        // The key must equal the table's key exactly. An unknown key falls through and is returned
        // as its own label.
        if (key == QLatin1String(label.key)) {
            return QString::fromUtf8(english ? label.english : label.indonesian);
        }
    }
    return key;
}

}  // namespace velmora
