// The navigation rail: header, the ten items with hover and active marking, connection dots, the
// Logout item, the version line and the protection indicator.

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "app/ui/theme.h"
#include "app/window/velmora_secure.h"

namespace velmora {
namespace {

// One rail entry: the English key that names the item and identifies it elsewhere, its glyph in
// the icon font, the text shown instead when the icon font's glyphs are not used, and the window
// method that shows its page. The member pointer lets one loop build every item and still reach a
// different show_ method for each.
struct NavDefinition {
    const char* key;
    char16_t glyph;
    const char* fallback;
    void (VelmoraSecure::*show)();
};

// The table's order is the rail's order from top to bottom and the order the arrow keys walk. Keys
// are matched as written elsewhere ("Dashboard", "VPN", "File Explorer", "Reports"), so renaming
// one here changes those paths too.
const NavDefinition NAV_DEFINITIONS[] = {
    {"Dashboard", 0xECA5, "▦", &VelmoraSecure::show_dashboard},
    {"Cleaner", 0xEA99, "♲", &VelmoraSecure::show_cleaner},
    {"Protect", 0xEA18, "◈", &VelmoraSecure::show_protect},
    {"VPN", 0xE705, "⌁", &VelmoraSecure::show_vpn},
    {"PDF Tools", 0xEA90, "▤", &VelmoraSecure::show_pdf},
    {"File Explorer", 0xE8CE, "▭", &VelmoraSecure::show_file_explorer},
    {"Secure Browser", 0xE774, "◍", &VelmoraSecure::show_secure_browser},
    {"Reports", 0xE9D2, "▣", &VelmoraSecure::show_report},
    {"Settings", 0xE713, "⚙", &VelmoraSecure::show_settings},
    {"Support", 0xE95B, "?", &VelmoraSecure::show_support},
};

// Logout stands outside the table: it is built below the stretch and exits instead of showing a
// page.
constexpr char16_t LOGOUT_GLYPH = 0xF3B1;
constexpr const char* LOGOUT_FALLBACK = "⇥";

// The plain-text format shows the text literally, and the object name is what the window's style
// sheet selects on.
QLabel* rail_label(const QString& text, const char* name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// An icon label three characters wide in the icon font.
QLabel* icon_label(const QString& text, const IconFont& font, QWidget* parent, const char* name) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QString::fromLatin1(name));
    QFont f = ui_font(font.points, false, font.family);
    label->setFont(f);
    // The style sheet sets the text font of the rail; the icon font is set on the label itself.
    label->setStyleSheet(
        QStringLiteral("font-family: \"%1\"; font-size: %2pt;").arg(font.family).arg(font.points));
    // Three digit widths give every icon column the same width whatever glyph it holds, so the
    // item texts after it start at the same x in each row.
    label->setFixedWidth(QFontMetrics(f).horizontalAdvance(QStringLiteral("000")));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

}  // namespace

void VelmoraSecure::_build_rail(QWidget* rail) {
    // The font is chosen once, so every item and Logout share the same family, size and glyph set.
    IconFont icon_font = choose_icon_font(QFontDatabase::families());

    auto* column = new QVBoxLayout(rail);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header: the logo (or a glyph) and the two-line wordmark.
    auto* header = new QHBoxLayout();
    header->setContentsMargins(25, 18, 25, 0);
    header->setSpacing(8);
    // app_icon is loaded in the constructor before build(); a null pixmap means no logo was
    // loaded, and a text glyph stands in.
    if (!app_icon.isNull()) {
        auto* logo = rail_label(QString(), "rail_logo", rail);
        logo->setPixmap(app_icon);
        logo->setFixedSize(app_icon.size());
        header->addWidget(logo);
    } else {
        header->addWidget(rail_label(QStringLiteral("✦"), "rail_glyph", rail));
    }
    auto* wordmark = new QVBoxLayout();
    wordmark->setSpacing(0);
    // The stretches above and below center the two wordmark lines vertically beside the logo.
    wordmark->addStretch(1);
    wordmark->addWidget(rail_label(QStringLiteral("Velmora"), "wordmark_name", rail));
    wordmark->addWidget(rail_label(QStringLiteral("Secure"), "wordmark_secure", rail));
    wordmark->addStretch(1);
    header->addLayout(wordmark);
    header->addStretch(1);
    column->addLayout(header);

    auto* tagline = rail_label(QStringLiteral("SMART SECURITY SUITE"), "rail_tagline", rail);
    tagline->setContentsMargins(31, 0, 0, 0);
    column->addWidget(tagline);
    column->addSpacing(20);
    auto* caption = rail_label(QStringLiteral("WORKSPACE"), "rail_caption", rail);
    caption->setContentsMargins(28, 0, 0, 4);
    column->addWidget(caption);

    for (const NavDefinition& definition : NAV_DEFINITIONS) {
        const QString key = QString::fromUtf8(definition.key);
        // Only Dashboard starts marked active, matching active_nav, which the constructor sets to
        // "Dashboard" before build().
        const bool first = key == QLatin1String("Dashboard");
        auto* frame = new NavItemFrame(rail);
        frame->setObjectName(QStringLiteral("nav_item"));
        frame->setProperty("nav_key", key);
        frame->setProperty("fill", QStringLiteral("nav"));
        frame->setFixedHeight(42);
        frame->setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(frame);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);

        auto* marker = new QFrame(frame);
        marker->setObjectName(QStringLiteral("nav_marker"));
        marker->setFixedWidth(3);
        // The marker, icon and text each carry their own "active" property; set_active_nav
        // rewrites all three together with the frame's fill.
        marker->setProperty("active", first);
        row->addWidget(marker);
        row->addSpacing(7);

        QString glyph =
            icon_font.glyphs ? QString(QChar(definition.glyph)) : QString::fromUtf8(definition.fallback);
        auto* icon = icon_label(glyph, icon_font, frame, "nav_icon");
        icon->setProperty("active", first);
        row->addWidget(icon);
        row->addSpacing(6);

        auto* text = new QLabel(key, frame);
        text->setTextFormat(Qt::PlainText);
        text->setObjectName(QStringLiteral("nav_text"));
        text->setProperty("active", first);
        text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        row->addWidget(text, 1);

        // Only these two items get a dot; set_nav_connection finds dots by these same keys and
        // ignores any other key.
        if (key == QLatin1String("VPN") || key == QLatin1String("File Explorer")) {
            // The dot sits ahead of the text in the layout's order of claims: it keeps its width.
            auto* dot = new QLabel(QStringLiteral("●"), frame);
            dot->setTextFormat(Qt::PlainText);
            dot->setObjectName(QStringLiteral("nav_dot"));
            dot->setContentsMargins(0, 0, 12, 0);
            dot->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
            dot->hide();
            row->addWidget(dot);
            nav_dots[key] = dot;
        }

        // The holder insets the frame 14 pixels from each side of the rail, so a filled item does
        // not touch the rail's edges.
        auto* holder = new QHBoxLayout();
        holder->setContentsMargins(14, 1, 14, 1);
        holder->addWidget(frame);
        column->addLayout(holder);

        frame->set_name_label(text);
        connect(frame, &NavItemFrame::step, this,
                [this, frame](int direction) { _step_nav_focus(frame, direction); });

        auto show = definition.show;
        nav_items.push_back({frame, marker, icon, text, key, [this, show] { (this->*show)(); }});
        // The handler captures the key, not an index or a reference into nav_items, and looks the
        // item up at click time; later push_back calls may move the vector's elements. It marks
        // the item active before showing its page.
        connect(frame, &NavItemFrame::clicked, this, [this, key, frame] {
            for (const NavItem& item : nav_items) {
                if (item.key == key) {
                    set_active_nav(key, frame);
                    item.show();
                    return;
                }
            }
        });
        connect(frame, &NavItemFrame::hovered, this,
                [this, frame](bool inside) { _nav_hover(frame, inside); });
    }

    // The stretch takes all spare height, holding Logout, the version and the indicator against
    // the bottom.
    column->addStretch(1);

    // Logout, the version line and the protection indicator, from the bottom edge upward.
    logout_item = new NavItemFrame(rail);
    logout_item->setObjectName(QStringLiteral("logout_item"));
    logout_item->setProperty("fill", QStringLiteral("nav"));
    logout_item->setFixedHeight(40);
    logout_item->setCursor(Qt::PointingHandCursor);
    auto* logout_row = new QHBoxLayout(logout_item);
    logout_row->setContentsMargins(10, 0, 0, 0);
    logout_row->setSpacing(6);
    QString logout_glyph =
        icon_font.glyphs ? QString(QChar(LOGOUT_GLYPH)) : QString::fromUtf8(LOGOUT_FALLBACK);
    logout_row->addWidget(icon_label(logout_glyph, icon_font, logout_item, "logout_icon"));
    auto* logout_text = rail_label(QStringLiteral("Logout"), "logout_text", logout_item);
    logout_row->addWidget(logout_text, 1);
    logout_item->set_name_label(logout_text);
    connect(logout_item, &NavItemFrame::step, this,
            [this](int direction) { _step_nav_focus(logout_item, direction); });
    auto* logout_holder = new QHBoxLayout();
    logout_holder->setContentsMargins(14, 0, 14, 8);
    logout_holder->addWidget(logout_item);
    column->addLayout(logout_holder);
    // A click exits instead of showing a page; Logout is never made active, so its hover below
    // switches the fill without the active check of _nav_hover.
    connect(logout_item, &NavItemFrame::clicked, this, &VelmoraSecure::exit_app);
    connect(logout_item, &NavItemFrame::hovered, this, [this](bool inside) {
        set_style_property(logout_item, "fill", inside ? QStringLiteral("hover") : QStringLiteral("nav"));
    });

    auto* version = rail_label(QStringLiteral("v1.3.4  •  Windows & Linux"), "rail_version", rail);
    version->setContentsMargins(28, 0, 0, 5);
    column->addWidget(version);
    nav_protection_label = rail_label(QStringLiteral("●  PROTECTION ACTIVE"), "rail_protection", rail);
    nav_protection_label->setContentsMargins(28, 0, 0, 3);
    column->addWidget(nav_protection_label);
}

// The frame argument is not used: each item is rewritten by comparing its key, so one item ends
// active, or none when the key names no item.
void VelmoraSecure::set_active_nav(const QString& key, QWidget* /*frame*/) {
    active_nav = key;
    for (const NavItem& item : nav_items) {
        const bool active = item.key == key;
        item.frame->setProperty("fill", active ? QStringLiteral("active") : QStringLiteral("nav"));
        item.marker->setProperty("active", active);
        item.icon->setProperty("active", active);
        item.text->setProperty("active", active);
        repolish(item.frame);
    }
}

// A frame that belongs to no item is ignored, and the active item keeps its "active" fill through
// entering and leaving.
void VelmoraSecure::_nav_hover(QWidget* frame, bool active) {
    for (const NavItem& item : nav_items) {
        if (item.frame != frame) {
            continue;
        }
        if (item.key == active_nav) {
            return;  // the active item never changes on hover
        }
        set_style_property(item.frame, "fill", active ? QStringLiteral("hover") : QStringLiteral("nav"));
        return;
    }
}

void VelmoraSecure::_step_nav_focus(QWidget* from, int direction) {
    // The ten items and Logout, in rail order; the arrows go round.
    std::vector<QWidget*> order;
    for (const NavItem& item : nav_items) {
        order.push_back(item.frame);
    }
    order.push_back(logout_item);
    auto at = std::find(order.begin(), order.end(), from);
    // A widget outside the rail has no place to step from, so the focus stays.
    if (at == order.end()) {
        return;
    }
    const auto count = static_cast<std::ptrdiff_t>(order.size());
    // Logout is the eleventh stop. From Dashboard (index 0) with -1: (0 - 1 + 11) % 11 = 10,
    // Logout; from Logout with +1: (10 + 1 + 11) % 11 = 0, Dashboard. Adding the count keeps the
    // dividend non-negative, since % of a negative number stays negative in C++.
    std::ptrdiff_t next = ((at - order.begin()) + direction + count) % count;
    order[static_cast<std::size_t>(next)]->setFocus(Qt::TabFocusReason);
}

void VelmoraSecure::set_nav_protection(bool active) {
    // Called before the rail is built, it has nothing to update.
    if (nav_protection_label == nullptr) {
        return;
    }
    nav_protection_label->setText(active ? QStringLiteral("●  PROTECTION ACTIVE")
                                         : QStringLiteral("●  PROTECTION OFF"));
    set_style_property(nav_protection_label, "protected", active);
}

void VelmoraSecure::set_nav_connection(const QString& label, bool connected) {
    // The label is a nav key; a key without a dot is ignored.
    auto it = nav_dots.find(label);
    if (it == nav_dots.end() || it->second == nullptr) {
        return;
    }
    it->second->setVisible(connected);
}

}  // namespace velmora
