/*
 * Each protected helper forwards to the Shell given to the constructor, so a page reaches the
 * window only through that interface; shown() translates using the shell's language at the moment
 * of the call.
 */
#include "app/ui/page.h"

#include "app/language/translation.h"
#include "app/ui/shell.h"

namespace velmora {

Page::Page(Shell& shell) : QObject(nullptr), shell_(shell) {}

QVBoxLayout* Page::begin_page() {
    return shell_.begin_page();
}

QWidget* Page::area() const {
    return shell_.page_area();
}

void Page::schedule_translation() {
    shell_.schedule_translation();
}

QWidget* Page::window() const {
    return shell_.widget();
}

Dialogs& Page::dialogs() const {
    return shell_.dialogs();
}

bool Page::english() const {
    return shell_.english();
}

QString Page::shown(const QString& text) const {
    return in_language(text, shell_.english());
}

}  // namespace velmora
