// The Secure Browser page: its texts in both languages, the browser icons present and missing, and
// what its buttons and address field start (recording stand-ins for the browsers and xdg-open).

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "browser/browser_settings.h"
#include "page_test_kit.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

const std::string RULE =
    "--host-resolver-rules=MAP doubleclick.net 0.0.0.0,MAP googlesyndication.com 0.0.0.0,"
    "MAP adnxs.com 0.0.0.0,MAP popads.net 0.0.0.0,EXCLUDE localhost";

// One page text in each language; both members are compared as UTF-8 with the texts of the page's
// labels and buttons.
struct TextPair {
    const char* english;
    const char* indonesian;
};

// Every text the page must show. A pair with the same text on both sides means the page is
// expected to show that text unchanged in Indonesian.
const TextPair PAGE_TEXTS[] = {
    {"Secure Browser", "Browser Aman"},
    {"Block common advertising, spam, and suspicious web domains before browsing.",
     "Blokir iklan, spam, dan domain web mencurigakan sebelum browsing."},
    {"Web protection is active", "Proteksi web aktif"},
    {"Known ad and spam domains are blocked when opening a URL. Chrome and Edge also receive a browser-level "
     "block rule.",
     "Known ad and spam domains are blocked when opening a URL. Chrome and Edge also receive a browser-level "
     "block rule."},
    {"Chrome Incognito", "Chrome Incognito"},
    {"Edge InPrivate", "Edge InPrivate"},
    {"Firefox Private", "Firefox Private"},
    {"Open a protected session", "Buka sesi terlindungi"},
    {"Open private", "Buka private"},
};

class BrowserPageTest : public WindowTest {
  protected:
    BrowserPageTest() {
        // The folder must exist before any recorder runs, because the recorder's output redirect
        // writes into it and would fail otherwise.
        fs::create_directories(root_ / "records");
        for (const char* program : {"google-chrome", "microsoft-edge", "firefox", "xdg-open"}) {
            // The recorder writes to a .tmp name and then renames it, so wait_for_record sees the
            // record only once every argument line is in it.
            add_recorder(tools, program, record(program));
        }
    }

    // One record file per program name, e.g. records/xdg-open; the same path is given to the
    // recorder and to wait_for_record.
    fs::path record(const std::string& program) const { return root_ / "records" / program; }

    // The language field is set before change_language and the page is opened after it, so the
    // page is built in that language. The second language's value is "Indonesia", as passed by the
    // text test.
    VelmoraSecure& show_in(const char* language) {
        VelmoraSecure& w = open_window();
        w.language = QString::fromLatin1(language);
        w.change_language();
        w.show_secure_browser();
        return w;
    }

    // A missing button is reported with its object name and does not stop the test; null is
    // returned in that case.
    QPushButton* button(VelmoraSecure& w, const char* name) {
        auto* found = w.page->findChild<QPushButton*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
};

TEST_F(BrowserPageTest, ShowsEveryTextInBothLanguages) {
    for (bool english : {true, false}) {
        SCOPED_TRACE(english ? "English" : "Indonesian");
        VelmoraSecure& w = show_in(english ? "English" : "Indonesia");
        const char* title = english ? "Secure Browser" : "Browser Aman";
        // Waits until the title in the chosen language is on the page, then reads every text once,
        // so the texts are read from a page that is already filled.
        ASSERT_TRUE(qt_wait_until([&] { return page_texts(w).contains(QString::fromUtf8(title)); }));
        QStringList texts = page_texts(w);
        for (const TextPair& pair : PAGE_TEXTS) {
            EXPECT_TRUE(texts.contains(QString::fromUtf8(english ? pair.english : pair.indonesian)))
                << (english ? pair.english : pair.indonesian);
        }
        // The address field starts with the scheme already typed in both languages.
        ASSERT_TRUE(w.browser_page().url_entry);
        EXPECT_EQ(w.browser_page().url_entry->text(), QStringLiteral("https://"));
    }
}

TEST_F(BrowserPageTest, EachButtonShowsItsIconWhenItCanBeLoaded) {
    fs::path resources = root_ / "resources";
    // A 64 x 64 square is scaled down to 24 x 24.
    write_png(resources / "icon-chrome.png", 64, 64);
    // Found in the subfolder, and fitted within 24 x 24 with its aspect ratio kept.
    write_png(resources / "velmora" / "icon-edge.png", 96, 48);
    // Small icons are not enlarged.
    write_png(resources / "icon-firefox.png", 16, 16);
    VelmoraSecure& w = open_window();
    // The resource folder is set before the page is shown, so the icons are loaded from the test's
    // own files.
    w.browser_page().resources = resources;
    w.show_secure_browser();
    EXPECT_EQ(shown_icon_size(button(w, "browser_chrome")), QSize(24, 24));
    // 96 x 48 fitted to a width of 24 keeps its 2:1 ratio, which gives 24 x 12.
    EXPECT_EQ(shown_icon_size(button(w, "browser_edge")), QSize(24, 12));
    EXPECT_EQ(shown_icon_size(button(w, "browser_firefox")), QSize(16, 16));

    // Missing, or not a picture at all: the text alone.
    fs::remove(resources / "velmora" / "icon-edge.png");
    write_file(resources / "icon-firefox.png", "not a picture");
    // Showing the page again loads the icons afresh: the first still loads, the removed one and
    // the unreadable one give no icon.
    w.show_secure_browser();
    EXPECT_EQ(shown_icon_size(button(w, "browser_chrome")), QSize(24, 24));
    EXPECT_TRUE(button(w, "browser_edge")->icon().isNull());
    EXPECT_TRUE(button(w, "browser_firefox")->icon().isNull());
    // Without an icon the button still carries its label.
    EXPECT_EQ(button(w, "browser_firefox")->text(), QStringLiteral("Firefox Private"));
}

TEST_F(BrowserPageTest, TheBrowserButtonsOpenAboutBlankPrivately) {
    VelmoraSecure& w = open_window();
    w.show_secure_browser();
    // Expected argument lists by button key: the first two get their private flag and the block
    // rule, and the last gets only its private-window flag, each ending with about:blank.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"chrome", {"--incognito", RULE, "about:blank"}},
        {"edge", {"--inprivate", RULE, "about:blank"}},
        {"firefox", {"--private-window", "about:blank"}},
    };
    // Program names in the same order as cases, so index i pairs a button with the recorder it
    // should start.
    const char* programs[] = {"google-chrome", "microsoft-edge", "firefox"};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].first);
        // The button's object name is "browser_" followed by the case key, e.g. "browser_edge".
        QTest::mouseClick(button(w, ("browser_" + std::string(cases[i].first)).c_str()), Qt::LeftButton);
        EXPECT_EQ(wait_for_record(record(programs[i])), cases[i].second);
    }
    // None of the three starts raised a warning.
    EXPECT_TRUE(script->of("warning").empty());
}

TEST_F(BrowserPageTest, TheTypedAddressIsCheckedThenHandedOverAsTyped) {
    VelmoraSecure& w = open_window();
    w.show_secure_browser();
    ASSERT_TRUE(w.browser_page().url_entry);

    // A mixed-case address without a scheme. The warning names only its host, lower-cased and
    // without the path.
    w.browser_page().url_entry->setText(QStringLiteral("Ads.DoubleClick.net/track"));
    QTest::mouseClick(button(w, "open_private"), Qt::LeftButton);
    auto warnings = script->of("warning");
    // The blocked address gives exactly one warning, titled for web protection and not for the
    // browser.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].title, QStringLiteral("Web Protection"));
    EXPECT_EQ(warnings[0].text,
              QStringLiteral("Blocked suspicious advertising or spam domain:\nads.doubleclick.net"));

    // Return in the field opens it as the button does.
    w.browser_page().url_entry->setText(QStringLiteral("example.org/Some Page"));
    // data() gives the plain widget pointer that QTest needs from the held url_entry.
    QTest::keyClick(w.browser_page().url_entry.data(), Qt::Key_Return);
    // The allowed address reaches xdg-open exactly as typed: no scheme is added, and case and the
    // space are kept.
    EXPECT_EQ(wait_for_record(record("xdg-open")), std::vector<std::string>{"example.org/Some Page"});
    // Still only the one warning from the blocked address.
    EXPECT_EQ(script->of("warning").size(), 1u);
}

// Forms of a blocked domain that browsers map to it: each is refused on the page, and none reaches the
// default browser.
TEST_F(BrowserPageTest, UnicodeFormsOfABlockedDomainAreRefused) {
    // Each form differs in its characters from the blocked host: wide letters, other full stops,
    // invisible characters, lookalike letters, percent escapes or a view-source prefix. The page
    // must reduce each form to the same plain host.
    const char* forms[] = {
        "https://ｄｏｕｂｌｅｃｌｉｃｋ.net/", "doubleclick。net",
        "https://doubleclick｡net/x",           "https://double\u00adclick.net",
        "https://double\u200bclick.net",       "https://double\u2060click.net",
        "https://double\ufeffclick.net",       "https://double\ufe0fclick.net",
        "https://doubleclic\u212a.net",        "https://\u24d3oubleclick.net",
        "https://\U0001d41doubleclick.net",    "https://%EF%BD%84oubleclick%E3%80%82net/",
        "view-source:https://doubleclick.net",
    };
    VelmoraSecure& w = open_window();
    w.show_secure_browser();
    ASSERT_TRUE(w.browser_page().url_entry);
    for (const char* form : forms) {
        SCOPED_TRACE(form);
        // Counting from the current total checks each form on its own: each must add exactly one
        // warning that names the plain host.
        std::size_t before = script->of("warning").size();
        w.browser_page().url_entry->setText(QString::fromUtf8(form));
        QTest::mouseClick(button(w, "open_private"), Qt::LeftButton);
        auto warnings = script->of("warning");
        ASSERT_EQ(warnings.size(), before + 1);
        EXPECT_EQ(warnings.back().title, QStringLiteral("Web Protection"));
        EXPECT_EQ(warnings.back().text,
                  QStringLiteral("Blocked suspicious advertising or spam domain:\ndoubleclick.net"));
    }
    // The first address that reaches the default browser is the allowed one typed last.
    w.browser_page().url_entry->setText(QStringLiteral("https://example.org/"));
    // The record is read as soon as it exists, so if a refused form had started xdg-open, that
    // form would show up here instead of this address.
    QTest::mouseClick(button(w, "open_private"), Qt::LeftButton);
    EXPECT_EQ(wait_for_record(record("xdg-open")), std::vector<std::string>{"https://example.org/"});
}

TEST_F(BrowserPageTest, ABrowserThatCannotStartIsReported) {
    // Found on the search path, but its interpreter does not exist.
    write_file(tools.add("microsoft-edge", ""), "#!/nonexistent/interpreter\n");
    VelmoraSecure& w = open_window();
    w.show_secure_browser();
    QTest::mouseClick(button(w, "browser_edge"), Qt::LeftButton);
    auto warnings = script->of("warning");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].title, QStringLiteral("Secure Browser"));
    // A start failure is shown with the same text as a browser that is not installed.
    EXPECT_EQ(warnings[0].text, QStringLiteral("Edge was not found on this device."));
}

}  // namespace
}  // namespace velmora::test
