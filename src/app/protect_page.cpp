// The protection page: the three protection switches with their state pills, and the recovery
// card with the quarantine count and the restore and open-folder buttons.

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/theme.h"
#include "app/velmora_secure.h"
#include "storage/quarantine.h"

namespace velmora {
namespace {

struct Layer {
    const char* key;
    const char* title;
    const char* description;
};

// In layer order.
const Layer LAYERS[] = {
    {"realtime", "Real-time file monitoring",
     "Scan new or changed program files in Downloads and Desktop automatically."},
    {"usb", "USB protection", "Detect USB drives when they are plugged in and offer to scan them."},
    {"ransomware", "Ransomware shield",
     "Watch Desktop, Documents, and Downloads for mass encryption activity."},
};

constexpr const char* PILL_ON_FILL = "#d2f2e6";
constexpr const char* PILL_OFF_FILL = "#d6e5f8";

// Creates a label owned by `parent`. The role is set only when one is passed, so leaving it out
// gives a label with no role at all.
QLabel* page_label(const QString& text, QWidget* parent, const char* role = nullptr) {
    auto* label = new QLabel(text, parent);
    if (role != nullptr) {
        set_role(label, role);
    }
    return label;
}

// A text in a size and colour of its own (the shared roles have no 9-point description).
QLabel* styled_label(const QString& text, QWidget* parent, const QString& font, const char* colour) {
    auto* label = new QLabel(text, parent);
    // The font text goes in as given, so callers pass a size with an optional weight. For example,
    // "bold 10pt" becomes `font: bold 10pt "Segoe UI"`.
    label->setStyleSheet(
        QStringLiteral("font: %1 \"Segoe UI\"; color: %2;").arg(font, QLatin1String(colour)));
    return label;
}

// A card (fill #e6f0fc, the panel colour, with a 1-pixel border) with its title, and the column
// inside it; `top` and `gap` are the spaces above and below the title, `bottom` the card's last.
QFrame* titled_card(QWidget* parent, const char* name, const QString& title, int top, int gap, int bottom,
                    QVBoxLayout*& inside) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QLatin1String(name));
    set_role(frame, "card");
    // `inside` is written through the reference so the caller can add rows below the title. The
    // caller's pointer is null until this call returns.
    inside = new QVBoxLayout(frame);
    // With the status card's 22, 12 and 22, the title sits 22 px below the top edge and the first
    // row starts 12 px under it. Spacing 0 means every other gap comes from an explicit addSpacing
    // or a row margin.
    inside->setContentsMargins(24, top, 24, bottom);
    inside->setSpacing(0);
    inside->addWidget(page_label(title, frame, "card_title"));
    inside->addSpacing(gap);
    return frame;
}

// Each call replaces both the text and the whole style sheet, so switching from ON to OFF also
// swaps the fill and the text colour. It runs for every pill through refresh_protect_page.
void set_pill(QLabel* pill, bool on) {
    pill->setText(on ? QStringLiteral("ON") : QStringLiteral("OFF"));
    pill->setStyleSheet(
        QStringLiteral("background: %1; color: %2; font: bold 8pt \"Segoe UI\"; padding: 3px 10px;")
            .arg(QLatin1String(on ? PILL_ON_FILL : PILL_OFF_FILL), QLatin1String(on ? C::green : C::muted)));
}

}  // namespace

void VelmoraSecure::show_protect() {
    _begin_page();
    // Both maps are emptied before this build registers its widgets, so they hold only the current
    // page's boxes and pills. apply_protection and refresh_protect_page walk these maps.
    protection_vars.clear();
    protect_state_labels.clear();

    auto* body = new QWidget(page);
    body->setObjectName(QStringLiteral("protect_page"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(38, 32, 38, 24);
    column->setSpacing(0);
    page_layout->addWidget(body);
    // The stretch after the body takes any spare height, so the cards stay packed at the top.
    page_layout->addStretch(1);

    column->addWidget(page_label(QStringLiteral("Protect"), body, "page_title"));
    column->addSpacing(8);
    column->addWidget(page_label(
        QStringLiteral("Configure Velmora Secure protection layers for your device."), body, "subtitle"));
    column->addSpacing(24);

    // Protection status: one switch per layer, its description and its state pill.
    QVBoxLayout* status_box = nullptr;
    QFrame* status_card =
        titled_card(body, "protect_status_card", QStringLiteral("Protection status"), 22, 12, 22, status_box);
    for (const Layer& layer : LAYERS) {
        // The key is copied into a std::string so the click lambda owns its own copy. The same key
        // indexes `protection` and both maps.
        const std::string key = layer.key;
        auto* row = new QHBoxLayout();
        row->setContentsMargins(0, 7, 0, 7);
        row->setSpacing(12);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(0);
        auto* box = new QCheckBox(QString::fromUtf8(layer.title), status_card);
        box->setObjectName(QStringLiteral("protect_%1").arg(QLatin1String(layer.key)));
        set_role(box, "option");
        box->setCursor(Qt::PointingHandCursor);
        box->setChecked(protection[key]);
        // Only `clicked` is connected, and Qt emits it only on a user click. When apply_protection
        // calls setChecked to mirror a switch, `_toggle_protection` is not called again.
        connect(box, &QCheckBox::clicked, this, [this, key] { _toggle_protection(key); });
        protection_vars[key] = box;
        texts->addWidget(box);
        auto* description =
            styled_label(QString::fromUtf8(layer.description), status_card, QStringLiteral("9pt"), C::muted);
        // Indents the description 28 px so it sits under the box's title.
        description->setContentsMargins(28, 0, 0, 0);
        description->setWordWrap(true);
        texts->addWidget(description);
        row->addLayout(texts, 1);
        auto* pill = new QLabel(status_card);
        pill->setObjectName(QStringLiteral("protect_state_%1").arg(QLatin1String(layer.key)));
        // The pill is left blank here. refresh_protect_page at the end of show_protect sets its
        // text and colours.
        protect_state_labels[key] = pill;
        // Stretch 0 and top alignment keep the pill at the row's top right, while the text column
        // takes the spare width.
        row->addWidget(pill, 0, Qt::AlignRight | Qt::AlignTop);
        status_box->addLayout(row);
    }
    status_box->addSpacing(14);
    status_box->addWidget(styled_label(
        QStringLiteral("Changes take effect immediately and are remembered the next time the app starts."),
        status_card, QStringLiteral("9pt"), C::muted));
    column->addWidget(status_card);
    column->addSpacing(24);

    // Recovery: the quarantine count and the way back out of it.
    QVBoxLayout* recovery_box = nullptr;
    QFrame* recovery_card = titled_card(body, "protect_recovery_card", QStringLiteral("Ransomware recovery"),
                                        20, 6, 20, recovery_box);
    auto* explanation =
        page_label(QStringLiteral("Restore a file previously placed in Velmora Secure quarantine. "
                                  "Encrypted files cannot be unlocked without the correct recovery "
                                  "key or decryptor."),
                   recovery_card, "description");
    explanation->setWordWrap(true);
    explanation->setMaximumWidth(760);
    explanation->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    recovery_box->addWidget(explanation);
    // The count label is a member so refresh_protect_page can update it after moves and restores.
    // It stays empty until that refresh runs.
    quarantine_count_label = styled_label(QString(), recovery_card, QStringLiteral("bold 10pt"), C::blue);
    quarantine_count_label->setObjectName(QStringLiteral("quarantine_count"));
    recovery_box->addWidget(quarantine_count_label);
    recovery_box->addSpacing(14);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(9);
    auto* restore = new QPushButton(QStringLiteral("Restore from quarantine"), recovery_card);
    restore->setObjectName(QStringLiteral("restore_quarantine"));
    set_variant(restore, "Primary");
    restore->setCursor(Qt::PointingHandCursor);
    connect(restore, &QPushButton::clicked, this, [this] { restore_quarantined_file(); });
    buttons->addWidget(restore);
    auto* open = new QPushButton(QStringLiteral("Open quarantine folder"), recovery_card);
    open->setObjectName(QStringLiteral("open_quarantine"));
    set_variant(open, "Ghost");
    open->setCursor(Qt::PointingHandCursor);
    connect(open, &QPushButton::clicked, this, [this] { open_quarantine(); });
    buttons->addWidget(open);
    buttons->addStretch(1);
    recovery_box->addLayout(buttons);
    column->addWidget(recovery_card);

    // This must run after the loop and after the count label exists; otherwise every pill would
    // stay blank.
    refresh_protect_page();
    _schedule_translation();
}

void VelmoraSecure::refresh_protect_page() {
    // A pill whose widget is gone is skipped, so calls made after the page is left only touch live
    // widgets.
    for (const auto& [key, pill] : protect_state_labels) {
        if (pill) {
            set_pill(pill, protection[key]);
        }
    }
    // The count label is checked the same way, so the quarantine index is loaded only when there
    // is a line to show it.
    if (quarantine_count_label) {
        // The index is read only while the page's count line exists.
        std::size_t count = load_quarantine_index().size();
        // An index with 3 entries shows "3 file(s) in quarantine"; an empty index shows
        // "Quarantine is empty".
        quarantine_count_label->setText(count > 0 ? QStringLiteral("%1 file(s) in quarantine").arg(count)
                                                  : QStringLiteral("Quarantine is empty"));
    }
}

}  // namespace velmora
