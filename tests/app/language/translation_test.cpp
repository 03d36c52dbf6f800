// Language switching: the table, the pass over every widget in both directions, the navigation
// labels and the texts the pass must leave alone.

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QVBoxLayout>

#include "app/language/translation.h"
#include "app/language/translation_table.h"
#include "app/ui/text_convert.h"
#include "storage/json_file.h"
#include "storage/preferences.h"
#include "window_fixture.h"

namespace velmora::test {
namespace {

// Adds helpers that read the window's texts, switch its language and look up navigation labels.
class TranslationTest : public WindowTest {
  protected:
    // Every label and button text of the window in creation order, except the observable ones.
    QStringList texts() {
        QStringList out;
        // findChildren returns widgets in a stable creation order, so two lists taken at different
        // times can be compared element by element.
        for (QWidget* widget : window().findChildren<QWidget*>()) {
            if (is_observable(widget)) {
                continue;
            }
            if (auto* label = qobject_cast<QLabel*>(widget)) {
                out << label->text();
            } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
                out << button->text();
            }
        }
        return out;
    }

    // change_language reads the language field, so the field has to be set first.
    void switch_to(const char* language) {
        window().language = QString::fromLatin1(language);
        window().change_language();
    }

    // Returns an empty string when no item has the key, so a missing key fails the comparison
    // instead of crashing.
    QString nav_text(const char* key) {
        for (const NavItem& item : window().nav_items) {
            if (item.key == QLatin1String(key)) {
                return item.text->text();
            }
        }
        return {};
    }
};

// The table has 102 rows, and every Indonesian text and every English text appears only once.
// Exactly 9 rows are the same in both languages. An English text that differs from its Indonesian
// text must not also be an Indonesian key, or translation would not be reversible.
TEST(TranslationTable, HasEveryRowOnceAndIsUnambiguousBothWays) {
    const auto& pairs = translation_pairs();
    EXPECT_EQ(pairs.size(), 102u);
    QSet<QString> keys;
    QSet<QString> values;
    int same = 0;
    for (const auto& pair : pairs) {
        keys.insert(qtext(pair.indonesian));
        values.insert(qtext(pair.english));
        same += pair.indonesian == pair.english;
    }
    EXPECT_EQ(keys.size(), 102);
    EXPECT_EQ(values.size(), 102);
    EXPECT_EQ(same, 9);
    for (const auto& pair : pairs) {
        if (pair.indonesian != pair.english) {
            EXPECT_FALSE(keys.contains(qtext(pair.english))) << pair.english;
        }
    }
}

// The rows beyond the Parts' table: the PDF tools and the other pages' messages.
TEST(TranslationTable, TheAddedRowsKeepEveryTextUnambiguousAndEveryPlaceholder) {
    QSet<QString> keys;
    QSet<QString> values;
    std::vector<TranslationPair> all;
    // The three tables are joined, and each row is checked against every row before it, so a text
    // duplicated across tables also fails.
    for (const auto* rows : {&translation_pairs(), &pdf_tool_pairs(), &message_pairs()}) {
        all.insert(all.end(), rows->begin(), rows->end());
    }
    for (const auto& pair : all) {
        EXPECT_FALSE(keys.contains(qtext(pair.indonesian))) << pair.indonesian;
        EXPECT_FALSE(values.contains(qtext(pair.english))) << pair.english;
        keys.insert(qtext(pair.indonesian));
        values.insert(qtext(pair.english));
    }
    // The placeholders %0 to %9 are compared after sorting, so a translation may reorder them but
    // not drop or add one. For example, "Gagal menyimpan PDF:\n%1" and its English text each
    // contain a single %1.
    const QRegularExpression placeholder(QStringLiteral("%[0-9]"));
    for (const auto& pair : all) {
        if (pair.indonesian != pair.english) {
            EXPECT_FALSE(keys.contains(qtext(pair.english))) << pair.english;
        }
        QStringList in_indonesian;
        QStringList in_english;
        for (const auto& match : placeholder.globalMatch(qtext(pair.indonesian))) {
            in_indonesian << match.captured();
        }
        for (const auto& match : placeholder.globalMatch(qtext(pair.english))) {
            in_english << match.captured();
        }
        in_indonesian.sort();
        in_english.sort();
        EXPECT_EQ(in_indonesian, in_english) << pair.indonesian;
    }
    // A message with a value reads in English around the same value.
    EXPECT_EQ(in_language(QStringLiteral("Gagal menyimpan PDF:\n%1"), true).arg(QStringLiteral("disk full")),
              QStringLiteral("Could not save the PDF:\ndisk full"));
    EXPECT_EQ(in_language(QStringLiteral("Could not save the PDF:\n%1"), false).arg(QStringLiteral("x")),
              QStringLiteral("Gagal menyimpan PDF:\nx"));
}

// Only whole known texts are translated. A size such as "(1.5 KB)" survives inside a known text.
// Text already in the target language comes back unchanged, and so does "Scan sekarang" without
// its arrow.
TEST(TranslationTable, KnownTextsBothWays) {
    const std::tuple<const char*, bool, const char*> cases[] = {
        {"Pemindaian", true, "Scan"},
        {"Perlindungan", true, "Protect"},
        {"Scan", false, "Pemindaian"},
        {"▶  Scan sekarang", true, "▶  Scan now"},
        {"▶  Scan now", false, "▶  Scan sekarang"},
        {"▶  Scan now", true, "▶  Scan now"},
        {"Username", true, "Username"},
        {"Sampah  (1.5 KB)", true, "Trash  (1.5 KB)"},
        {"Trash  (1.5 KB)", false, "Sampah  (1.5 KB)"},
        {"Recycle Bin  (0.0 B)", true, "Recycle Bin  (0.0 B)"},
        {"Uninstall Velmora Secure", true, "Uninstall Velmora Secure"},
        {"CLAMAV ENGINE", false, "CLAMAV ENGINE"},
        {"ON", false, "ON"},
        {"Scan sekarang", true, "Scan sekarang"},  // only the exact text with its arrow is known
    };
    for (const auto& [text, english, expected] : cases) {
        EXPECT_EQ(translate_text(QString::fromUtf8(text), english), QString::fromUtf8(expected)) << text;
    }
}

// Going Indonesian, English, Indonesian, English must reproduce each earlier list exactly, so no
// text is lost or translated twice.
TEST_F(TranslationTest, SwitchingToEnglishAndBackRestoresEveryText) {
    switch_to("Indonesia");
    QStringList indonesian = texts();
    ASSERT_TRUE(indonesian.contains(QStringLiteral("▶  Scan sekarang")));
    ASSERT_TRUE(indonesian.contains(QStringLiteral("Belum ada")));

    switch_to("English");
    QStringList english = texts();
    EXPECT_NE(english, indonesian);
    EXPECT_TRUE(english.contains(QStringLiteral("▶  Scan now")));
    EXPECT_TRUE(english.contains(QStringLiteral("Not scanned yet")));
    EXPECT_TRUE(english.contains(QStringLiteral("Security overview")));

    switch_to("Indonesia");
    EXPECT_EQ(texts(), indonesian);
    switch_to("English");
    EXPECT_EQ(texts(), english);
}

// In both directions the test checks the title, the navigation labels, the status and the stored
// preference. Several labels are the same in both languages.
TEST_F(TranslationTest, NavigationLabelsTitleAndStoredLanguage) {
    switch_to("English");
    EXPECT_EQ(window().windowTitle(), QStringLiteral("Velmora Secure | Device protection"));
    EXPECT_EQ(nav_text("Protect"), QStringLiteral("Protect"));
    EXPECT_EQ(nav_text("Support"), QStringLiteral("Support"));
    EXPECT_EQ(window().status, QStringLiteral("◈  Device protected"));
    EXPECT_EQ(json_string(load_preferences(), "language"), "English");

    switch_to("Indonesia");
    EXPECT_EQ(window().windowTitle(), QStringLiteral("Velmora Secure | Perlindungan perangkat"));
    const std::pair<const char*, const char*> labels[] = {
        {"Dashboard", "Ringkasan"},         {"Cleaner", "Cleaner"},
        {"Protect", "Perlindungan"},        {"VPN", "VPN"},
        {"PDF Tools", "PDF Tools"},         {"File Explorer", "File Explorer"},
        {"Secure Browser", "Browser Aman"}, {"Reports", "Laporan"},
        {"Settings", "Pengaturan"},         {"Support", "Bantuan"},
    };
    for (const auto& [key, label] : labels) {
        EXPECT_EQ(nav_text(key), QString::fromUtf8(label)) << key;
    }
    EXPECT_EQ(window().status, QStringLiteral("◈  Perangkat terlindungi"));
    EXPECT_EQ(json_string(load_preferences(), "language"), "Indonesia");
}

// The stored "Klingon" is not a known language, so the window opens in Indonesian.
TEST_F(TranslationTest, AnUnknownStoredLanguageStartsInIndonesian) {
    set_preference("language", "Klingon");
    VelmoraSecure& w = open_window();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Velmora Secure | Perlindungan perangkat"));
    EXPECT_EQ(nav_text("Dashboard"), QStringLiteral("Ringkasan"));
    // At start-up the protection summary replaces the language's status text.
    EXPECT_EQ(w.status, QStringLiteral("◈  Protection active • Real-time • USB • Ransomware"));
}

// A status set by the window stays as written even when it is a known text. Widgets added to the
// page afterwards are translated by the pass in both directions.
TEST_F(TranslationTest, ObservableTextsAndPageTextsBuiltLater) {
    VelmoraSecure& w = window();
    w.set_status(QStringLiteral("Belum ada"));  // a known text, but shown as written
    w.show_cleaner();
    auto* category = new QCheckBox(QStringLiteral("Sampah  (1.5 KB)"), w.page);
    auto* heading = new QLabel(QStringLiteral("Kategori pembersihan"), w.page);
    w.page_layout->addWidget(category);
    w.page_layout->addWidget(heading);

    w.translate_visible_widgets(true);
    EXPECT_EQ(w.dashboard().status_label->text(), QStringLiteral("Belum ada"));
    EXPECT_EQ(category->text(), QStringLiteral("Trash  (1.5 KB)"));
    EXPECT_EQ(heading->text(), QStringLiteral("Cleanup categories"));
    w.translate_visible_widgets(false);
    EXPECT_EQ(category->text(), QStringLiteral("Sampah  (1.5 KB)"));
    EXPECT_EQ(heading->text(), QStringLiteral("Kategori pembersihan"));
}

TEST_F(TranslationTest, MessageBoxesOpenDuringAPassKeepTheirTexts) {
    // A reaction's dialog can be open when a page's idle pass runs (the USB prompt shows the
    // dashboard, then the next event offers a file for quarantine): its path must read as it is.
    VelmoraSecure& w = window();
    // The path contains a known Indonesian word, and the informative text "Laporan" is itself a
    // known text. The pass must leave both unchanged.
    const QString text = QStringLiteral("1 suspicious file(s) found:\n\n• /home/u/Sampah/File sementara.exe");
    auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Real-time file monitoring"), text,
                                QMessageBox::Yes | QMessageBox::No, &w);
    box->setInformativeText(QStringLiteral("Laporan"));
    box->show();

    w.translate_visible_widgets(true);
    EXPECT_EQ(box->text(), text);
    EXPECT_EQ(box->informativeText(), QStringLiteral("Laporan"));
    delete box;
}

// The language field is changed after show_support, without calling change_language. The idle pass
// uses the value at the moment it runs, so the label ends up in Indonesian.
TEST_F(TranslationTest, APageIsTranslatedWhenIdleInTheLanguageOfThatMoment) {
    VelmoraSecure& w = window();
    switch_to("English");
    w.show_support();
    auto* label = new QLabel(QStringLiteral("Developed by Velmora"), w.page);
    w.page_layout->addWidget(label);
    w.language = QStringLiteral("Indonesia");  // changed after the page was shown, before the pass
    ASSERT_TRUE(qt_wait_until([&] { return label->text() == QStringLiteral("Dikembangkan oleh Velmora"); }));
}

// What the window sets after a page was translated speaks the window's language at once.
class LaterTextsTest : public TranslationTest, public ::testing::WithParamInterface<bool> {};

// The preference is saved before open_window, so the window starts in the chosen language. pick
// returns the text expected for the parameter.
TEST_P(LaterTextsTest, TextsSetAfterThePassSpeakTheChosenLanguage) {
    const bool english = GetParam();
    save_preferences(Json{{"language", english ? "English" : "Indonesia"}});
    VelmoraSecure& w = open_window();
    auto pick = [english](const char* indonesian, const char* in_english) {
        return QString::fromUtf8(english ? in_english : indonesian);
    };

    // The dashboard's button when a scan ends.
    root_.write("target/a.txt", "one");
    scan_and_wait(root_ / "target");
    EXPECT_EQ(w.dashboard().scan_button->text(), pick("▶  Scan sekarang", "▶  Scan now"));

    // The last-scan figure of a cleared history.
    w.show_report();
    // The scripted yes confirms the clearing of the history.
    script->answers.push_back(true);
    w.reports_page().clear_report_history();
    EXPECT_EQ(w.dashboard().stat_labels["last"]->text(), pick("Belum ada", "Not scanned yet"));

    // The cleaner's status when its inspection ends (after the page's pass), and with nothing ticked.
    w.show_cleaner();
    ASSERT_TRUE(qt_wait_until([&] { return !w.cleaner_state().busy(); }));
    ASSERT_TRUE(w.cleaner_page().clean_status);
    EXPECT_EQ(w.cleaner_page().clean_status->text(), pick("Pilih kategori, lalu klik Bersihkan yang dipilih.",
                                                          "Select categories, then click Clean selected."));
    // With every category unticked, clean_selected must ask the user to select one first.
    for (auto& [name, box] : w.cleaner_page().clean_items) {
        box->setChecked(false);
    }
    w.cleaner_page().clean_selected();
    EXPECT_EQ(w.cleaner_page().clean_status->text(),
              pick("Pilih setidaknya satu kategori terlebih dahulu.", "Select at least one category first."));
}

// Names the two instances after their language instead of 1 and 0.
INSTANTIATE_TEST_SUITE_P(BothLanguages, LaterTextsTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "English" : "Indonesian"; });

}  // namespace
}  // namespace velmora::test
