// The navigation rail: items, glyphs, active and hover marking, connection dots and page switching.

#include <QLabel>
#include <QMouseEvent>
#include <QTest>

#include "app/ui/theme.h"
#include "app/window/nav_item.h"
#include "window_fixture.h"

namespace velmora::test {
namespace {

class NavRailTest : public WindowTest {
  protected:
    // Throws for a key the rail does not have.
    const NavItem& item(const char* key) {
        for (const NavItem& entry : window().nav_items) {
            if (entry.key == QLatin1String(key)) {
                return entry;
            }
        }
        throw std::runtime_error("no item");
    }

    // The fill at the item's right end, away from the marker and the labels' text.
    static QColor fill_of(QWidget* widget) {
        // The sample sits 2 px in from the right edge and 2 px down from the top.
        QImage shot = widget->grab().toImage();
        return shot.pixelColor(shot.width() - 2, 2);
    }
};

TEST(IconFont, FirstInstalledIconFontOrTheSymbolFallback) {
    // Segoe Fluent Icons wins although Segoe MDL2 Assets comes first in the list, so the
    // preference follows the function's own order, not the order of the installed list.
    IconFont fluent = choose_icon_font({"DejaVu Sans", "Segoe MDL2 Assets", "Segoe Fluent Icons"});
    EXPECT_EQ(fluent.family, QStringLiteral("Segoe Fluent Icons"));
    EXPECT_EQ(fluent.points, 14);
    EXPECT_TRUE(fluent.glyphs);
    IconFont mdl2 = choose_icon_font({"Segoe MDL2 Assets"});
    EXPECT_EQ(mdl2.family, QStringLiteral("Segoe MDL2 Assets"));
    IconFont fallback = choose_icon_font({"DejaVu Sans"});
    // With neither icon font present the family is Segoe UI Symbol at 15 points, and glyphs is
    // false, meaning the text symbols are used.
    EXPECT_EQ(fallback.family, QStringLiteral("Segoe UI Symbol"));
    EXPECT_EQ(fallback.points, 15);
    EXPECT_FALSE(fallback.glyphs);
}

TEST_F(NavRailTest, TenItemsInRailOrderWithFallbackGlyphs) {
    // Neither icon font is installed on this machine.
    const char* keys[] = {"Dashboard",     "Cleaner",        "Protect", "VPN",      "PDF Tools",
                          "File Explorer", "Secure Browser", "Reports", "Settings", "Support"};
    const char* glyphs[] = {"▦", "♲", "◈", "⌁", "▤", "▭", "◍", "▣", "⚙", "?"};
    VelmoraSecure& w = window();
    // The rail holds exactly ten items; Logout is not among them.
    ASSERT_EQ(w.nav_items.size(), 10u);
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(w.nav_items[i].key, QString::fromUtf8(keys[i]));
        // Because glyphs is false here, each item shows its text symbol in place of an icon font
        // glyph.
        EXPECT_EQ(w.nav_items[i].icon->text(), QString::fromUtf8(glyphs[i]));
    }
    auto* logout_icon = w.logout_item->findChild<QLabel*>(QStringLiteral("logout_icon"));
    ASSERT_NE(logout_icon, nullptr);
    EXPECT_EQ(logout_icon->text(), QStringLiteral("⇥"));
    EXPECT_EQ(w.nav_protection_label->text(), QStringLiteral("●  PROTECTION ACTIVE"));
}

TEST_F(NavRailTest, ActiveMarkingAndHover) {
    VelmoraSecure& w = window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // At start the Dashboard item has its marker on the plain rail fill.
    EXPECT_EQ(fill_of(item("Dashboard").frame), QColor(C::nav));
    EXPECT_EQ(fill_of(item("Dashboard").marker), QColor(C::nav_accent));

    w.set_active_nav(QStringLiteral("Cleaner"));
    EXPECT_EQ(w.active_nav, QStringLiteral("Cleaner"));
    // The active item gets its own fill, and only the active item's marker keeps the accent;
    // Dashboard's marker falls back to the rail fill.
    EXPECT_EQ(fill_of(item("Cleaner").frame), QColor("#24426e"));
    EXPECT_EQ(fill_of(item("Cleaner").marker), QColor(C::nav_accent));
    EXPECT_EQ(fill_of(item("Dashboard").frame), QColor(C::nav));
    EXPECT_EQ(fill_of(item("Dashboard").marker), QColor(C::nav));
    EXPECT_TRUE(item("Cleaner").text->font().bold());
    EXPECT_FALSE(item("Dashboard").text->font().bold());

    // Hovering the active item changes nothing; another item and its dot take the hover fill.
    w._nav_hover(item("Cleaner").frame, true);
    EXPECT_EQ(fill_of(item("Cleaner").frame), QColor("#24426e"));
    // The dot is shown first so its hover fill can be measured.
    w.set_nav_connection(QStringLiteral("VPN"), true);
    w._nav_hover(item("VPN").frame, true);
    EXPECT_EQ(fill_of(item("VPN").frame), QColor("#1c355c"));
    // The dot takes the same hover fill as its frame, so it does not stand out as a patch of rail
    // colour.
    EXPECT_EQ(fill_of(w.nav_dots[QStringLiteral("VPN")]), QColor("#1c355c"));
    // Hovering never marks the item: only the active item shows the accent marker.
    EXPECT_EQ(fill_of(item("VPN").marker), QColor(C::nav));
    w._nav_hover(item("VPN").frame, false);
    EXPECT_EQ(fill_of(item("VPN").frame), QColor(C::nav));
}

TEST_F(NavRailTest, ConnectionDotsOnlyForVpnAndExplorer) {
    VelmoraSecure& w = window();
    // Only VPN and File Explorer have dots.
    EXPECT_EQ(w.nav_dots.size(), 2u);
    QLabel* dot = w.nav_dots[QStringLiteral("VPN")];
    EXPECT_TRUE(dot->isHidden());
    w.set_nav_connection(QStringLiteral("Reports"), true);  // no dot: nothing happens
    w.set_nav_connection(QStringLiteral("VPN"), true);
    // Setting the same state twice must not add a second dot, which the count of one nav_dot label
    // below confirms.
    w.set_nav_connection(QStringLiteral("VPN"), true);
    EXPECT_FALSE(dot->isHidden());
    EXPECT_EQ(item("VPN").frame->findChildren<QLabel*>(QStringLiteral("nav_dot")).size(), 1);
    // The dot stays right of the text and inside the item.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_GT(dot->geometry().left(), item("VPN").text->geometry().left());
    EXPECT_LE(dot->geometry().right(), item("VPN").frame->width());
    w.set_nav_connection(QStringLiteral("VPN"), false);
    EXPECT_TRUE(dot->isHidden());
    EXPECT_TRUE(w.nav_dots[QStringLiteral("File Explorer")]->isHidden());
}

TEST_F(NavRailTest, ClickingAnItemOrItsDotShowsItsPage) {
    VelmoraSecure& w = window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Clicks on the item's text, icon or dot, which are child widgets, must reach the item and
    // switch the page.
    QTest::mouseClick(item("Reports").text, Qt::LeftButton);
    EXPECT_EQ(w.active_nav, QStringLiteral("Reports"));
    EXPECT_TRUE(w.page_shown());

    QTest::mouseClick(item("Dashboard").icon, Qt::LeftButton);
    EXPECT_EQ(w.active_nav, QStringLiteral("Dashboard"));
    EXPECT_FALSE(w.page_shown());

    w.set_nav_connection(QStringLiteral("VPN"), true);
    QTest::mouseClick(w.nav_dots[QStringLiteral("VPN")], Qt::LeftButton);
    EXPECT_EQ(w.active_nav, QStringLiteral("VPN"));
    EXPECT_TRUE(w.page_shown());
}

}  // namespace
}  // namespace velmora::test
