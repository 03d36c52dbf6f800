// The Support page: every text in both languages, the contact icon present, missing and reduced to
// about 20 pixels, and the chat link and website handed to the default browser (a recording
// stand-in for xdg-open).

#include <QPushButton>
#include <QTest>

#include "browser/support_settings.h"
#include "page_test_kit.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

// Checks the Support page: its texts in English and Indonesian, the contact button's icon at each
// of its two file locations and with neither present, and the two links handed to xdg-open. The
// fixture puts a recording xdg-open script among the test tools, so each click leaves its
// arguments in a file that the test reads back. PAGE_TEXTS holds each text as an Indonesian and
// English pair. The phone, website and chat link come from the support settings.
struct TextPair {
    std::string indonesian;
    std::string english;
};

// The test waits for the last pair's text as its sign that the idle translation pass is done.
const TextPair PAGE_TEXTS[] = {
    {"Bantuan", "Support"},
    {"Velmora Secure", "Velmora Secure"},
    {"Velmora Secure dikembangkan secara mandiri oleh Velmora dengan semangat menghadirkan perlindungan "
     "digital "
     "yang sederhana, andal, dan mudah digunakan.",
     "Velmora Secure is independently developed by Velmora with a commitment to deliver digital protection "
     "that "
     "is simple, reliable, and easy to use."},
    {"Nikmati berbagai fitur dalam satu aplikasi:", "Enjoy a range of features in one application:"},
    {"1. Pemindaian virus dengan ClamAV, pemantauan file baru di Downloads/Desktop, ransomware shield, dan "
     "pemindaian perangkat USB",
     "1. ClamAV virus scanning, monitoring of new files in Downloads/Desktop, ransomware shield, and USB "
     "device "
     "scanning"},
    {"2. Cleaner untuk menghapus cache browser, file sementara, dan file duplikat",
     "2. Cleaner to remove browser cache, temporary files, and duplicate files"},
    {"3. Akses VPN untuk koneksi jaringan kantor yang aman",
     "3. VPN access for a secure connection to the office network"},
    {"4. PDF Tools untuk compress, merge, edit, serta tanda tangan gambar atau QR code",
     "4. PDF Tools to compress, merge, and edit PDFs, plus image or QR code signatures"},
    {"5. File Explorer untuk membuka folder jaringan melalui SMB, FTP, atau SFTP",
     "5. File Explorer to open network folders over SMB, FTP, or SFTP"},
    {"6. Secure Browser untuk browsing private dan memblokir situs mencurigakan",
     "6. Secure Browser for private browsing and blocking suspicious sites"},
    {"7. Reports untuk melihat ringkasan hasil pemindaian dan ancaman",
     "7. Reports to view a summary of scan results and threats"},
    {"Velmora Secure hadir tanpa iklan. File dokumen Anda diproses secara lokal di perangkat, bukan diunggah "
     "ke "
     "layanan online, sehingga privasi dan keamanan dokumen lebih terjaga.",
     "Velmora Secure is ad-free. Your documents are processed locally on your device, never uploaded to "
     "online "
     "services, helping keep your privacy and documents secure."},
    {"Butuh bantuan, memiliki masukan, atau memerlukan dukungan teknis? Kami siap membantu.",
     "Need help, have feedback, or require technical support? We are here to help."},
    {std::string("Kontak Kami ") + SUPPORT_PHONE, std::string("Contact Us ") + SUPPORT_PHONE},
    {std::string("Kunjungi website Velmora: ") + SUPPORT_WEBSITE,
     std::string("Visit the Velmora website: ") + SUPPORT_WEBSITE},
};

class SupportPageTest : public WindowTest {
  protected:
    // Creates the records folder before adding the recorder, so the first click has somewhere to
    // write.
    SupportPageTest() {
        fs::create_directories(root_ / "records");
        add_recorder(tools, "xdg-open", record());
    }
    // The file the recorder writes a call's arguments to; it is removed between clicks so each
    // wait sees only one call.
    fs::path record() const { return root_ / "records" / "xdg-open"; }
};

TEST_F(SupportPageTest, ShowsEveryTextInBothLanguages) {
    // Each language gets its own window and language switch before the page is shown.
    for (bool english : {true, false}) {
        SCOPED_TRACE(english ? "English" : "Indonesian");
        VelmoraSecure& w = open_window();
        // The language setting names Indonesian as "Indonesia"; change_language applies it before
        // the page is shown.
        w.language = english ? QStringLiteral("English") : QStringLiteral("Indonesia");
        w.change_language();
        w.show_support();
        // The title is built in English; the page's other texts follow in the idle translation pass.
        QString title = english ? QStringLiteral("Support") : QStringLiteral("Bantuan");
        const TextPair& last = PAGE_TEXTS[std::size(PAGE_TEXTS) - 1];
        QString translated = qtext(english ? last.english : last.indonesian);
        // Waits for both the title and the last text, because the title is set at once but the
        // rest only after the idle pass.
        ASSERT_TRUE(qt_wait_until([&] {
            QStringList texts = page_texts(w);
            return texts.contains(title) && texts.contains(translated);
        }));
        QStringList texts = page_texts(w);
        for (const TextPair& pair : PAGE_TEXTS) {
            const std::string& expected = english ? pair.english : pair.indonesian;
            // Each text must match one whole element of the page's texts; on failure the missing
            // text is printed.
            EXPECT_TRUE(texts.contains(qtext(expected))) << expected;
        }
    }
}

TEST_F(SupportPageTest, TheContactIconIsReducedToAboutTwentyPixelsOrLeftOut) {
    fs::path resources = root_ / "resources";
    VelmoraSecure& w = open_window();
    // Points the page at an empty resources folder under the test root, so only the icon files
    // written below exist.
    w.support_page().resources = resources;
    // For the 64-pixel image every third pixel is kept: columns 0, 3, …, 63 are 22 columns, so 22
    // by 22; the 20-pixel image is shown at its own size.
    const std::pair<fs::path, QSize> cases[] = {
        {resources / "icon-wa.png", QSize(22, 22)},  // 64 wide: every third pixel
        {resources / "velmora" / "icon-wa.png", QSize(20, 20)},
    };
    write_png(cases[0].first, 64, 64);
    // Each show_support looks the icon up again, so the file changes below take effect.
    w.show_support();
    ASSERT_TRUE(w.support_page().contact_button);
    EXPECT_EQ(shown_icon_size(w.support_page().contact_button), cases[0].second);

    fs::remove(cases[0].first);
    write_png(cases[1].first, 20, 20);
    w.show_support();
    EXPECT_EQ(shown_icon_size(w.support_page().contact_button), cases[1].second);

    // With neither file the button has no icon, and its text ends with the phone number.
    fs::remove(cases[1].first);
    w.show_support();
    EXPECT_TRUE(w.support_page().contact_button->icon().isNull());
    EXPECT_TRUE(w.support_page().contact_button->text().endsWith(QString::fromUtf8(SUPPORT_PHONE)));
}

TEST_F(SupportPageTest, TheContactButtonAndTheWebsiteLineOpenTheirAddresses) {
    VelmoraSecure& w = open_window();
    w.show_support();
    ASSERT_TRUE(w.support_page().contact_button && w.support_page().website_link);
    QTest::mouseClick(w.support_page().contact_button.data(), Qt::LeftButton);
    // wait_for_record returns the recorded arguments once the file appears; the contact button
    // passes only the chat link.
    EXPECT_EQ(wait_for_record(record()), std::vector<std::string>{SUPPORT_CHAT_LINK});
    // Removed so the next wait cannot read the contact click's record.
    fs::remove(record());
    // The website line shows a pointing-hand cursor over it.
    EXPECT_EQ(w.support_page().website_link->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(w.support_page().website_link.data(), Qt::LeftButton);
    EXPECT_EQ(wait_for_record(record()), std::vector<std::string>{SUPPORT_WEBSITE});
}

}  // namespace
}  // namespace velmora::test
