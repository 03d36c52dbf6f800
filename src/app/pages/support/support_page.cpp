// The Support page: the product and its features, and the contact button and website link, both
// opened with the desktop's default browser.

#include "app/pages/support/support_page.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/ui/page_kit.h"
#include "app/ui/small_icon.h"
#include "app/ui/text_convert.h"
#include "app/ui/theme.h"
#include "browser/support_settings.h"
#include "platform/open_default.h"
#include "platform/system_paths.h"

namespace velmora {
namespace {

// Looked up in the page's resource folder; if it cannot be loaded, the contact button shows text
// only.
constexpr const char* CONTACT_ICON = "icon-wa.png";
// The contact icon is reduced to about this width.
constexpr int CONTACT_ICON_WIDTH = 20;

// Each feature becomes its own label, indented 14 pixels with 1 pixel above and below.
const char* const FEATURES[] = {
    "1. Pemindaian virus dengan ClamAV, pemantauan file baru di Downloads/Desktop, ransomware shield, dan "
    "pemindaian perangkat USB",
    "2. Cleaner untuk menghapus cache browser, file sementara, dan file duplikat",
    "3. Akses VPN untuk koneksi jaringan kantor yang aman",
    "4. PDF Tools untuk compress, merge, edit, serta tanda tangan gambar atau QR code",
    "5. File Explorer untuk membuka folder jaringan melalui SMB, FTP, atau SFTP",
    "6. Secure Browser untuk browsing private dan memblokir situs mencurigakan",
    "7. Reports untuk melihat ringkasan hasil pemindaian dan ancaman",
};

// A paragraph wrapped at `width` pixels.
QLabel* paragraph(const QString& text, const QString& font, const char* colour, int width, QWidget* parent) {
    QLabel* label = styled_label(text, font, colour, parent);
    label->setWordWrap(true);
    // The width caps the label, and word wrap breaks the text at it.
    label->setMaximumWidth(width);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// `widget` in the card's column with the given space above and below; buttons keep their own width.
void add_spaced(QVBoxLayout* column, QWidget* widget, int above, int below, Qt::Alignment alignment = {}) {
    column->addSpacing(above);
    // With no alignment, the widget fills the column's width; Qt::AlignLeft keeps a button at its
    // own size.
    column->addWidget(widget, 0, alignment);
    column->addSpacing(below);
}

void open_link(const char* address) {
    // The default browser reports nothing back when it cannot open the address.
    open_in_default_browser(address);
}

}  // namespace

// The resource folder is resolved once, when the page is created.
SupportPage::SupportPage(Shell& shell) : Page(shell), resources(resource_dir()) {}

void SupportPage::show() {
    QVBoxLayout* page_layout = begin_page();

    auto* body = new QWidget(area());
    body->setObjectName(QStringLiteral("support_page"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(38, 32, 38, 24);
    column->setSpacing(0);
    page_layout->addWidget(body);
    page_layout->addStretch(1);

    page_header(column, body, QStringLiteral("Support"));
    // 32 pixels between the header and the card.
    column->addSpacing(8 + 24);

    auto [panel, box] = card(body, "support_card", 0, 0);
    add_spaced(box,
               styled_label(QStringLiteral("Velmora Secure"), QStringLiteral("bold 17pt"), C::ink, panel), 24,
               6);
    add_spaced(
        box,
        paragraph(QStringLiteral("Velmora Secure dikembangkan secara mandiri oleh Velmora dengan semangat "
                                 "menghadirkan perlindungan digital yang sederhana, andal, dan mudah "
                                 "digunakan."),
                  QStringLiteral("bold 11pt"), C_TEXT::blue, 650, panel),
        0, 0);
    add_spaced(box,
               styled_label(QStringLiteral("Nikmati berbagai fitur dalam satu aplikasi:"),
                            QStringLiteral("bold 10pt"), C::muted, panel),
               12, 4);
    // Texts are built from the Indonesian constants; translation is scheduled at the end of
    // show().
    for (const char* feature : FEATURES) {
        QLabel* line = styled_label(QString::fromUtf8(feature), QStringLiteral("10pt"), C::muted, panel);
        line->setContentsMargins(14, 0, 0, 0);
        add_spaced(box, line, 1, 1);
    }
    add_spaced(
        box,
        paragraph(QStringLiteral("Velmora Secure hadir tanpa iklan. File dokumen Anda diproses secara lokal "
                                 "di perangkat, bukan diunggah ke layanan online, sehingga privasi dan "
                                 "keamanan dokumen lebih terjaga."),
                  QStringLiteral("10pt"), C::muted, 650, panel),
        8, 0);
    add_spaced(
        box,
        styled_label(QStringLiteral("Butuh bantuan, memiliki masukan, atau memerlukan dukungan teknis? Kami "
                                    "siap membantu."),
                     QStringLiteral("10pt"), C::muted, panel),
        12, 18);

    // The button's label ends with the support phone constant.
    contact_button = page_button(QStringLiteral("Kontak Kami ") + QString::fromUtf8(SUPPORT_PHONE),
                                 "support_contact", "Primary", panel);
    QPixmap icon = load_subsampled_icon(resources, CONTACT_ICON, CONTACT_ICON_WIDTH);
    if (!icon.isNull()) {
        contact_button->setIcon(QIcon(icon));
        // The icon size is set to the loaded pixmap's own size, so Qt does not scale the reduced
        // icon again.
        contact_button->setIconSize(icon.size());
    }
    // Both handlers capture nothing and open fixed constants, so they never use the page after it
    // is rebuilt.
    connect(contact_button, &QPushButton::clicked, this, [] { open_link(SUPPORT_CHAT_LINK); });
    add_spaced(box, contact_button, 0, 10, Qt::AlignLeft);

    website_link = new QPushButton(
        QStringLiteral("Kunjungi website Velmora: ") + QString::fromUtf8(SUPPORT_WEBSITE), panel);
    website_link->setObjectName(QStringLiteral("support_website"));
    website_link->setFlat(true);
    website_link->setCursor(Qt::PointingHandCursor);
    // A flat button styled as underlined text on the panel's background, with no border or
    // padding, so it reads as an inline link.
    website_link->setStyleSheet(
        with_colours(QStringLiteral("QPushButton { font: 10pt \"Segoe UI\"; text-decoration: underline; "
                                    "color: @blue; background: @panel; border: 0; padding: 0; }")));
    connect(website_link, &QPushButton::clicked, this, [] { open_link(SUPPORT_WEBSITE); });
    add_spaced(box, website_link, 0, 26, Qt::AlignLeft);
    // The card is added to the column only after all of its contents are in place.
    column->addWidget(panel);

    schedule_translation();
}

}  // namespace velmora
