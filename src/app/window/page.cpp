/*
 * Page forwards each call to the VelmoraSecure window it holds by reference (the page area, the
 * page layout, translation scheduling, dialogs and language), so the window must outlive the page.
 */
#include "app/window/page.h"

#include "app/language/translation.h"
#include "app/window/velmora_secure.h"

namespace velmora {

Page::Page(VelmoraSecure& window) : QObject(nullptr), window_(window) {}

QVBoxLayout* Page::begin_page() {
    return window_._begin_page();
}

QWidget* Page::area() const {
    return window_.page;
}

void Page::schedule_translation() {
    window_._schedule_translation();
}

Dialogs& Page::dialogs() const {
    return window_.dialogs();
}

bool Page::english() const {
    return window_.english();
}

QString Page::shown(const QString& text) const {
    return in_language(text, window_.english());
}

}  // namespace velmora
