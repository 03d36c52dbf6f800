// Switching the interface language: the stored choice, the window title, the rail and the status
// text, then the translation pass over every widget of the window.

#include <QLabel>

#include "app/language/translation.h"
#include "app/ui/text_convert.h"
#include "app/window/velmora_secure.h"
#include "storage/json_file.h"
#include "storage/preferences.h"

namespace velmora {

void VelmoraSecure::change_language() {
    const bool in_english = english();
    Json preferences = load_preferences();
    preferences["language"] = utf8(language);
    save_preferences(preferences);

    setWindowTitle(QStringLiteral("Velmora Secure | ") + (in_english
                                                              ? QStringLiteral("Device protection")
                                                              : QStringLiteral("Perlindungan perangkat")));
    for (const NavItem& item : nav_items) {
        item.text->setText(navigation_label(item.key, in_english));
    }
    set_status(in_english ? QStringLiteral("◈  Device protected")
                          : QStringLiteral("◈  Perangkat terlindungi"));
    translate_visible_widgets(in_english);
}

void VelmoraSecure::set_language(const QString& chosen) {
    language = chosen;
    change_language();
}

void VelmoraSecure::translate_visible_widgets(bool in_english, QWidget* root) {
    translate_widget_tree(root != nullptr ? root : this, in_english);
}

}  // namespace velmora
