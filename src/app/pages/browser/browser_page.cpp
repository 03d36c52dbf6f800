// The Secure Browser page: the protection panel with a button per browser, and the address panel
// that opens a typed address with the desktop's default browser.

#include "app/pages/browser/browser_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/ui/dialogs.h"
#include "app/ui/page_kit.h"
#include "app/ui/shell.h"
#include "app/ui/small_icon.h"
#include "app/ui/text_convert.h"
#include "app/ui/theme.h"
#include "browser/launch_private.h"
#include "platform/system_paths.h"

namespace velmora {
namespace {

// Icon edge in pixels, passed to load_small_icon for every browser button.
constexpr int BROWSER_ICON_SIZE = 24;

}  // namespace

// The resource folder is read once here and used for every later show().
BrowserPage::BrowserPage(Shell& shell) : Page(shell), resources(resource_dir()) {}

void BrowserPage::show() {
    QVBoxLayout* page_layout = begin_page();

    auto* body = new QWidget(area());
    body->setObjectName(QStringLiteral("browser_page"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(38, 32, 38, 0);
    column->setSpacing(0);
    page_layout->addWidget(body);
    // The stretch keeps the body at the top when the area is taller than its content.
    page_layout->addStretch(1);

    page_header(
        column, body, QStringLiteral("Secure Browser"),
        QStringLiteral("Block common advertising, spam, and suspicious web domains before browsing."));
    column->addSpacing(24);

    // Protection: what is blocked, and a private window of each browser.
    auto [protection_card, protection_box] = card(body, "browser_protection_card", 22, 24);
    auto* active = new QLabel(QStringLiteral("Web protection is active"), protection_card);
    active->setTextFormat(Qt::PlainText);
    active->setObjectName(QStringLiteral("web_protection_title"));
    active->setStyleSheet(with_colours(QStringLiteral("font: bold 15pt \"Segoe UI\"; color: @green_text;")));
    protection_box->addWidget(active);
    protection_box->addSpacing(7);
    auto* explanation = role_label(QStringLiteral("Known ad and spam domains are blocked when opening a URL. "
                                                  "Chrome and Edge also receive a browser-level block rule."),
                                   "description", protection_card);
    explanation->setWordWrap(true);
    explanation->setMaximumWidth(720);
    explanation->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    protection_box->addWidget(explanation);
    protection_box->addSpacing(18);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(10);
    // One button per entry of BROWSERS, each with the object name "browser_" plus its key_name.
    // Only the key is copied into the lambda, so the click handler holds no reference to the loop
    // element.
    for (const BrowserInfo& browser : BROWSERS) {
        std::string name = "browser_" + std::string(browser.key_name);
        auto* button =
            page_button(qtext(std::string(browser.button_text)), name.c_str(), "Browser", protection_card);
        QPixmap icon = load_small_icon(resources, std::string(browser.icon_file), BROWSER_ICON_SIZE);
        // A missing or unreadable icon leaves the button with text only.
        if (!icon.isNull()) {
            button->setIcon(QIcon(icon));
            button->setIconSize(icon.size());
        }
        BrowserKey key = browser.key;
        connect(button, &QPushButton::clicked, this, [this, key] { launch_private(key); });
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    protection_box->addLayout(buttons);
    column->addWidget(protection_card);
    column->addSpacing(24);

    // An address of the user's own, opened with the default browser once the block lets it through.
    auto [address_card, address_box] = card(body, "browser_address_card", 18, 20);
    address_box->addWidget(
        role_label(QStringLiteral("Open a protected session"), "panel_title", address_card));
    address_box->addSpacing(8);
    auto* row = new QHBoxLayout();
    row->setSpacing(10);
    url_entry = new QLineEdit(QStringLiteral("https://"), address_card);
    url_entry->setObjectName(QStringLiteral("url_entry"));
    url_entry->setAccessibleName(QStringLiteral("Web address"));
    url_entry->setStyleSheet(
        with_colours(QStringLiteral("QLineEdit { background: #f8fbff; color: @ink; border: 0; "
                                    "font: 11pt \"Segoe UI\"; padding: 9px 6px; }")));
    row->addWidget(url_entry, 1);
    auto* open = page_button(QStringLiteral("Open private"), "open_private", nullptr, address_card);
    // url_entry is a QPointer, which becomes null once Qt deletes the line edit, so a click that
    // comes after the widget is gone does nothing.
    auto open_typed = [this] {
        if (url_entry) {
            launch_private(BrowserKey::default_browser, utf8(url_entry->text()));
        }
    };
    // Both the button and Enter in the field open the same typed address.
    connect(open, &QPushButton::clicked, this, open_typed);
    connect(url_entry, &QLineEdit::returnPressed, this, open_typed);
    row->addWidget(open);
    address_box->addLayout(row);
    column->addWidget(address_card);

    // Called last, once every label and button of the page exists.
    schedule_translation();
}

// The free function must be named with its namespace, because inside the class the member of the
// same name would hide it. It returns a warning only when the user must be told something;
// otherwise nothing is shown.
void BrowserPage::launch_private(BrowserKey browser, const std::string& url) {
    if (auto warning = velmora::launch_private(browser, url)) {
        dialogs().show_warning(window(), qtext(warning->title), qtext(warning->text));
    }
}

}  // namespace velmora
