// The window by keyboard alone and through the accessibility interface: the rail's items as buttons
// with a press action, Tab and the arrow keys through the rail and the pages, the focus ring, the
// check boxes' toggle, the names of every control, and English throughout an English window.

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTableView>
#include <QTest>
#include <algorithm>

#include "app/language/translation_table.h"
#include "app/ui/focus_ring.h"
#include "app/ui/text_convert.h"
#include "app/ui/theme.h"
#include "scan/scanner.h"
#include "storage/preferences.h"
#include "support/temp_dir.h"
#include "window_fixture.h"

namespace velmora::test {
namespace {

QAccessibleInterface* accessible(QObject* object) {
    // Can return nullptr when no accessible interface is available for the object.
    return QAccessible::queryAccessibleInterface(object);
}

QString accessible_name(QWidget* widget) {
    QAccessibleInterface* face = accessible(widget);
    // An object without an interface yields an empty name, which speakable() then rejects.
    return face ? face->text(QAccessible::Name) : QString();
}

// Fatal ASSERTs here only return from this helper, not from the test, so the failure is reported
// while the calling test keeps running.
void do_action(QWidget* widget, const QString& action) {
    QAccessibleInterface* face = accessible(widget);
    ASSERT_NE(face, nullptr);
    ASSERT_NE(face->actionInterface(), nullptr);
    ASSERT_TRUE(face->actionInterface()->actionNames().contains(action))
        << widget->objectName().toStdString();
    face->actionInterface()->doAction(action);
}

// A name a reader can speak: more than one character, with a letter or digit in it.
bool speakable(const QString& name) {
    // For example "X" fails (one character), "--" fails (no letter or digit), and " OK " passes
    // because trimming leaves two letters.
    QString trimmed = name.trimmed();
    return trimmed.size() > 1 &&
           std::any_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

// The Indonesian texts of the translation table that read differently in English.
QSet<QString> indonesian_texts() {
    // Pairs whose Indonesian and English texts are equal are left out, so a word shared by both
    // languages never marks an English window as untranslated.
    QSet<QString> texts;
    // Covers all three tables: the general texts, the PDF tool texts and the messages.
    for (const auto* rows : {&translation_pairs(), &pdf_tool_pairs(), &message_pairs()}) {
        for (const TranslationPair& pair : *rows) {
            if (pair.indonesian != pair.english) {
                texts.insert(qtext(pair.indonesian));
            }
        }
    }
    return texts;
}

class KeyboardAccessTest : public WindowTest {
  protected:
    VelmoraSecure& shown_window() {
        // Keyboard focus and key events need an active window, so the window is activated and the
        // test waits for it; EXPECT lets the test carry on and report what follows.
        VelmoraSecure& w = window();
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        return w;
    }

    const NavItem& item(const QString& key) {
        // Returns a reference into nav_items and throws for an unknown key, which ends the test
        // with an error.
        for (const NavItem& entry : window().nav_items) {
            if (entry.key == key) {
                return entry;
            }
        }
        throw std::runtime_error("no item");
    }

    void open_page(const QString& key) {
        // The active nav is set first, and only then is item(key).show() called on that item.
        window().set_active_nav(key);
        item(key).show();
        // The translation pass runs when the window is next idle.
        QCoreApplication::processEvents();
    }

    // Every shown control of the window's current page (the dashboard's when no page covers it)
    // and of the rail.
    template <typename T>
    QList<T*> shown_controls() {
        QList<T*> out;
        for (T* widget : window().findChildren<T*>()) {
            // isVisibleTo drops hidden widgets, including those on pages that are not open;
            // comparing window() drops widgets whose top-level window is not the main window.
            if (widget->isVisibleTo(&window()) && widget->window() == &window()) {
                out << widget;
            }
        }
        return out;
    }

    static void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // Keys go to whichever widget holds the focus, as a real key press would, and the helper
        // asserts that such a widget exists.
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        // The int parameter lets callers pass Qt::Key values directly, and keyClick needs a
        // Qt::Key, hence the cast.
        QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
    }
};

TEST_F(KeyboardAccessTest, EveryRailItemIsAButtonNamedByItsLabelWhosePressShowsItsPage) {
    VelmoraSecure& w = window();
    for (const NavItem& entry : w.nav_items) {
        QAccessibleInterface* face = accessible(entry.frame);
        ASSERT_NE(face, nullptr);
        // Each rail frame must report the Button role and take its name from the label's current
        // text.
        EXPECT_EQ(face->role(), QAccessible::Button) << entry.key.toStdString();
        EXPECT_EQ(face->text(QAccessible::Name), entry.text->text());
        do_action(entry.frame, QAccessibleActionInterface::pressAction());
        EXPECT_EQ(w.active_nav, entry.key);
        // Dashboard is the window's base view, so pressing its item shows no page; every other
        // item covers the dashboard with a page.
        EXPECT_EQ(w.page_shown(), entry.key != QLatin1String("Dashboard")) << entry.key.toStdString();
    }
    // The name follows the language.
    w.language = QStringLiteral("Indonesia");
    // After the language switch the rail names must be re-read from the relabelled items; the
    // Reports item then reads "Laporan".
    w.change_language();
    EXPECT_EQ(accessible_name(item(QStringLiteral("Reports")).frame), QStringLiteral("Laporan"));

    // The Logout name is expected to read "Logout" even after the switch to Indonesian.
    EXPECT_EQ(accessible_name(w.logout_item), QStringLiteral("Logout"));
    do_action(w.logout_item, QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(w.exit_dialog);
}

TEST_F(KeyboardAccessTest, TabAndTheArrowsReachEveryRailItemAndReturnOpensItsPage) {
    VelmoraSecure& w = shown_window();
    // The first Tab goes to the focused widget, or to the window itself when nothing has focus
    // yet.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &w, Qt::Key_Tab);
    for (std::size_t target = 0; target < w.nav_items.size(); ++target) {
        const NavItem& wanted = w.nav_items[target];
        // Tab until a rail item has the focus: from the start, or round the page that is open.
        for (int presses = 0; presses < 400 && !qobject_cast<NavItemFrame*>(QApplication::focusWidget());
             ++presses) {
            QWidget* before = QApplication::focusWidget();
            // press() asserts that a widget has the focus, so while nothing has it the Tab is sent
            // to the window directly.
            if (before == nullptr) {
                QTest::keyClick(&w, Qt::Key_Tab);
            } else {
                press(Qt::Key_Tab);
            }
        }
        // The 400-press cap above stops an endless loop if the Tab order never reaches the rail;
        // this assert then reports the failure.
        ASSERT_NE(qobject_cast<NavItemFrame*>(QApplication::focusWidget()), nullptr) << target;
        // Down moves within the rail; twelve presses are enough to pass its ten items and Logout.
        for (int presses = 0; presses < 12 && QApplication::focusWidget() != wanted.frame; ++presses) {
            press(Qt::Key_Down);
        }
        ASSERT_EQ(QApplication::focusWidget(), wanted.frame) << wanted.key.toStdString();
        // The keyboard's focus is marked in the rail's accent colour.
        EXPECT_EQ(w.focus_ring->marked(), wanted.frame);
        // Even targets use Return and odd ones use Space, so both keys are exercised; target 0 is
        // Dashboard, which is why page_shown() is expected false only there.
        press(target % 2 == 0 ? Qt::Key_Return : Qt::Key_Space);
        EXPECT_EQ(w.active_nav, wanted.key);
        EXPECT_EQ(w.page_shown(), target != 0) << wanted.key.toStdString();
    }
    // Up from the first item goes round to Logout, and Down from there back to the first.
    w.nav_items.front().frame->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), w.logout_item);
    press(Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), w.nav_items.front().frame);
}

TEST_F(KeyboardAccessTest, TheRingShowsForTheKeyboardOnly) {
    VelmoraSecure& w = shown_window();
    open_page(QStringLiteral("Protect"));
    // A Protect page button whose click opens a file dialog; in this test that dialog is
    // cancelled.
    auto* open = w.page->findChild<QPushButton*>(QStringLiteral("restore_quarantine"));
    ASSERT_NE(open, nullptr);
    // A click (its file dialog cancelled) gives the focus but draws no ring.
    QTest::mouseClick(open, Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), open);
    EXPECT_EQ(w.focus_ring->marked(), nullptr);
    // The test point is 2 px left of the button at mid height, mapped into page coordinates
    // because the page is what gets grabbed.
    QPoint outside = open->mapTo(w.page, QPoint(-2, open->height() / 2));
    QImage before = w.page->grab().toImage();
    // The baseline shot shows the point is not blue before the ring is drawn, so the later match
    // cannot come from the page's own paint.
    EXPECT_NE(before.pixelColor(outside), QColor(C::blue));
    press(Qt::Key_Shift);  // any key puts the window in keyboard mode
    ASSERT_EQ(w.focus_ring->marked(), open);
    // Just outside the button's left edge the ring has the theme's blue.
    EXPECT_EQ(w.page->grab().toImage().pixelColor(outside), QColor(C::blue));
    // A mouse click returns the window to mouse mode and removes the ring again.
    QTest::mouseClick(open, Qt::LeftButton);
    EXPECT_EQ(w.focus_ring->marked(), nullptr);
}

TEST_F(KeyboardAccessTest, TabGoesRoundEveryPageNeverIntoTheCoveredDashboardAndOutOfEveryTable) {
    // Rows in the activity table; the Reports page's tables get rows from the same scan.
    std::filesystem::create_directories(home() / "scan");
    write_file(home() / "scan" / "a.txt", "one");
    write_file(home() / "scan" / "b.txt", "two");
    scan_and_wait(home() / "scan");
    VelmoraSecure& w = shown_window();
    for (const NavItem& entry : w.nav_items) {
        const std::string key = entry.key.toStdString();
        open_page(entry.key);
        QWidget* first = w.nav_items.front().frame;
        // Each lap starts at the first rail item and ends when the focus comes back to it, with a
        // cap of 300 presses.
        first->setFocus(Qt::TabFocusReason);
        int presses = 0;
        bool table_reached = false;
        do {
            press(Qt::Key_Tab);
            QWidget* now = QApplication::focusWidget();
            ASSERT_NE(now, nullptr);
            // A lap that reaches a table and still returns to the first rail item shows that Tab
            // leaves the table rather than moving between its cells.
            table_reached = table_reached || qobject_cast<QTableView*>(now) != nullptr;
            if (key != "Dashboard") {
                // On any page other than Dashboard the dashboard lies underneath, and Tab must
                // never focus one of its widgets.
                EXPECT_FALSE(w.dashboard().root->isAncestorOf(now))
                    << key << ": " << now->objectName().toStdString();
            }
        } while (QApplication::focusWidget() != first && ++presses < 300);
        EXPECT_EQ(QApplication::focusWidget(), first) << key << ": Tab went round no more";
        // Only these two pages are required to have a table in their Tab order.
        if (key == "Dashboard" || key == "Reports") {
            EXPECT_TRUE(table_reached) << key;
        }
    }
}

// Each way a user changes a box does what the others do: a click, the Space key and the toggle of
// assistive technology.
enum class Way { click, space, toggle_action };

TEST_F(KeyboardAccessTest, EveryWayOfTickingABoxStoresAndAppliesTheSame) {
    init_storage();
    Protection::monitor_options() = watching_nothing();
    // Each lambda returns a closure that rereads the stored preferences on every call, so the
    // check sees what the toggle just wrote rather than a snapshot taken earlier.
    auto protection_stored = [](const char* layer) {
        return [layer] { return load_preferences()["protection"][layer].get<bool>(); };
    };
    auto stored = [](const char* key) { return [key] { return load_preferences()[key].get<bool>(); }; };
    // stored reads the saved preference; applied checks the running effect. A null applied means
    // the box is only checked for storage.
    struct Box {
        const char* page;
        const char* name;
        std::function<bool()> stored;
        std::function<bool(VelmoraSecure&)> applied;
    };
    // The realtime layer appears on both Protect and Settings, and both of its boxes read and
    // apply the same stored setting.
    const Box boxes[] = {
        {"Protect", "protect_realtime", protection_stored("realtime"),
         [](VelmoraSecure& w) { return monitor_of(w, "realtime") != nullptr; }},
        {"Protect", "protect_usb", protection_stored("usb"),
         [](VelmoraSecure& w) { return monitor_of(w, "usb") != nullptr; }},
        {"Protect", "protect_ransomware", protection_stored("ransomware"),
         [](VelmoraSecure& w) { return monitor_of(w, "ransomware") != nullptr; }},
        {"Settings", "setting_realtime", protection_stored("realtime"),
         [](VelmoraSecure& w) { return monitor_of(w, "realtime") != nullptr; }},
        {"Settings", "setting_heuristics", stored("heuristics"),
         [](VelmoraSecure&) { return Scanner::heuristics.load(); }},
        {"Settings", "setting_activity_log", stored("activity_log"), nullptr},
    };
    VelmoraSecure& w = shown_window();
    for (const Box& box : boxes) {
        for (Way way : {Way::click, Way::space, Way::toggle_action}) {
            // Six boxes times three ways gives eighteen runs; the trace tags failures with the box
            // and the way's number (0 click, 1 Space, 2 toggle action).
            SCOPED_TRACE(std::string(box.name) + " way " + std::to_string(static_cast<int>(way)));
            // The page is reopened for each way, so every run looks the box up afresh.
            open_page(QString::fromLatin1(box.page));
            auto* check = w.page->findChild<QCheckBox*>(QString::fromLatin1(box.name));
            ASSERT_NE(check, nullptr);
            const bool before = check->isChecked();
            // Each run toggles twice, first to the opposite state and then back: a box starting
            // unchecked expects true and then false, so every run ends where it began.
            for (bool expected : {!before, before}) {
                switch (way) {
                    case Way::click:
                        // The click lands 8 px from the left edge at mid height.
                        QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(8, check->height() / 2));
                        break;
                    case Way::space:
                        // The box first takes keyboard focus, as it would when reached by Tab,
                        // before Space is sent to it.
                        check->setFocus(Qt::TabFocusReason);
                        QTest::keyClick(check, Qt::Key_Space);
                        break;
                    case Way::toggle_action:
                        do_action(check, QAccessibleActionInterface::toggleAction());
                        break;
                }
                EXPECT_EQ(check->isChecked(), expected);
                EXPECT_EQ(box.stored(), expected);
                if (box.applied) {
                    // Only boxes with a running effect are checked for it: a monitor existing for
                    // the layer, or the scanner's heuristics flag.
                    EXPECT_EQ(box.applied(w), expected);
                }
            }
        }
    }
}

TEST_F(KeyboardAccessTest, EveryControlOnEveryPageHasANameAndEveryPageIsEnglish) {
    const QSet<QString> indonesian = indonesian_texts();
    VelmoraSecure& w = window();
    // The test needs an English window, since every check below looks for leftover Indonesian
    // text.
    ASSERT_TRUE(w.english());
    qsizetype buttons_seen = 0;
    qsizetype fields_seen = 0;
    qsizetype labels_seen = 0;
    for (const NavItem& entry : w.nav_items) {
        open_page(entry.key);
        // Pages without tabs get a single empty tab name so the loop runs once; PDF Tools is
        // walked once for each of its three tabs.
        std::vector<QString> tabs = {QString()};
        if (entry.key == QLatin1String("PDF Tools")) {
            tabs = {QStringLiteral("Compress PDF"), QStringLiteral("Merge PDF"), QStringLiteral("Edit PDF")};
        }
        for (const QString& tab : tabs) {
            if (!tab.isEmpty()) {
                w.pdf_page().select_tab(tab);
            }
            const std::string where = entry.key.toStdString() + " " + tab.toStdString();
            const QList<QAbstractButton*> buttons = shown_controls<QAbstractButton>();
            buttons_seen += buttons.size();
            for (QAbstractButton* button : buttons) {
                EXPECT_TRUE(speakable(accessible_name(button)))
                    << where << ": " << button->objectName().toStdString() << " \""
                    << accessible_name(button).toStdString() << "\"";
                // A button's text must not be one of the Indonesian texts that differ from their
                // English pair.
                EXPECT_FALSE(indonesian.contains(button->text()))
                    << where << ": " << button->text().toStdString();
            }
            QList<QWidget*> fields;
            for (QWidget* field : shown_controls<QWidget>()) {
                if (qobject_cast<QLineEdit*>(field) || qobject_cast<QAbstractSpinBox*>(field) ||
                    qobject_cast<QComboBox*>(field)) {
                    fields << field;
                }
            }
            fields_seen += fields.size();
            for (QWidget* field : fields) {
                // The line edit inside a spin box or combo box is skipped; its containing control
                // is checked for a name instead.
                if (qobject_cast<QLineEdit*>(field) &&
                    qobject_cast<QAbstractSpinBox*>(field->parentWidget())) {
                    continue;  // the spin box's own line
                }
                if (qobject_cast<QLineEdit*>(field) && qobject_cast<QComboBox*>(field->parentWidget())) {
                    continue;
                }
                // Each remaining line edit, spin box and combo box must have a speakable
                // accessible name.
                EXPECT_TRUE(speakable(accessible_name(field)))
                    << where << ": " << field->objectName().toStdString();
            }
            const QList<QLabel*> labels = shown_controls<QLabel>();
            labels_seen += labels.size();
            for (QLabel* label : labels) {
                EXPECT_FALSE(indonesian.contains(label->text()))
                    << where << ": " << label->text().toStdString();
            }
        }
    }
    // The walk saw the pages' controls.
    EXPECT_GT(buttons_seen, 40);
    // The lower bounds keep the walk from passing with no checks made because it found few or no
    // controls.
    EXPECT_GT(fields_seen, 8);
    EXPECT_GT(labels_seen, 150);
}

}  // namespace
}  // namespace velmora::test
