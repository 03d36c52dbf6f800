// The protection page: the three protection switches with their state pills, and the recovery
// card with the quarantine count and the restore and open-folder buttons.

#include "app/pages/protect/protect_page.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/pages/protect/protection.h"
#include "app/ui/dialogs.h"
#include "app/ui/page_kit.h"
#include "app/ui/shell.h"
#include "app/ui/theme.h"
#include "storage/quarantine.h"

namespace velmora {
namespace {

// Each layer's key is the switch name used in Protection::switches, in this page's widget maps and
// in the object names of its check box and pill. The title and description are the texts the row
// shows.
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

// These are the two pill fills. The text colour comes from the theme in set_pill.
constexpr const char* PILL_ON_FILL = "#d2f2e6";
constexpr const char* PILL_OFF_FILL = "#d6e5f8";

// Rewrites both the text and the whole style sheet on every call, so a pill that flips back and
// forth always gets the matching fill and text colour. The caller passes layer_active, not the
// bare switch, so a layer that is switched on but whose monitor did not start shows OFF.
void set_pill(QLabel* pill, bool on) {
    pill->setText(on ? QStringLiteral("ON") : QStringLiteral("OFF"));
    pill->setStyleSheet(
        QStringLiteral("background: %1; color: %2; font: bold 8pt \"Segoe UI\"; padding: 3px 10px;")
            .arg(QLatin1String(on ? PILL_ON_FILL : PILL_OFF_FILL),
                 QLatin1String(on ? C_TEXT::green : C::muted)));
}

}  // namespace

// Every apply_protection, whether it comes from this page or from Settings, ends by calling
// mirror_switches through this callback. The page keeps a reference, so the Protection must
// outlive it.
ProtectPage::ProtectPage(Shell& shell, Protection& protection) : Page(shell), protection(protection) {
    protection.switches_shown = [this] { mirror_switches(); };
}

// Clears the callback so the longer-lived Protection can never call into a destroyed page.
ProtectPage::~ProtectPage() {
    protection.switches_shown = nullptr;
}

void ProtectPage::show() {
    QVBoxLayout* page_layout = begin_page();
    // Cleared before the rebuild so the maps hold only this build's widgets. Lookups by key in
    // _toggle_protection and mirror_switches then reach the current boxes and pills.
    protection_vars.clear();
    protect_state_labels.clear();

    auto* body = new QWidget(area());
    body->setObjectName(QStringLiteral("protect_page"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(38, 32, 38, 24);
    column->setSpacing(0);
    page_layout->addWidget(body);
    page_layout->addStretch(1);

    page_header(column, body, QStringLiteral("Protect"),
                QStringLiteral("Configure Velmora Secure protection layers for your device."));
    column->addSpacing(24);

    // Protection status: one switch per layer, its description and its state pill.
    auto [status_card, status_box] =
        titled_card(body, "protect_status_card", QStringLiteral("Protection status"), 22, 12, 22);
    for (const Layer& layer : LAYERS) {
        // The key is copied into a std::string because the toggled lambda keeps it by value after
        // the loop ends, and the maps are keyed by std::string.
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
        // The box is checked before toggled is connected, so building the page never calls
        // _toggle_protection or saves the preferences. The LAYERS keys match PROTECTION_LAYERS,
        // which the Protection constructor fills, so operator[] finds an existing entry here.
        box->setChecked(protection.switches[key]);
        connect(box, &QCheckBox::toggled, this, [this, key] { _toggle_protection(key); });
        protection_vars[key] = box;
        texts->addWidget(box);
        auto* description =
            styled_label(QString::fromUtf8(layer.description), QStringLiteral("9pt"), C::muted, status_card);
        description->setContentsMargins(28, 0, 0, 0);
        description->setWordWrap(true);
        texts->addWidget(description);
        row->addLayout(texts, 1);
        // Starts empty; refresh_protect_page at the end of show gives it its text and colours.
        auto* pill = new QLabel(status_card);
        pill->setTextFormat(Qt::PlainText);
        pill->setObjectName(QStringLiteral("protect_state_%1").arg(QLatin1String(layer.key)));
        protect_state_labels[key] = pill;
        row->addWidget(pill, 0, Qt::AlignRight | Qt::AlignTop);
        status_box->addLayout(row);
    }
    status_box->addSpacing(14);
    status_box->addWidget(styled_label(
        QStringLiteral("Changes take effect immediately and are remembered the next time the app starts."),
        QStringLiteral("9pt"), C::muted, status_card));
    column->addWidget(status_card);
    column->addSpacing(24);

    // Recovery: the quarantine count and the way back out of it.
    auto [recovery_card, recovery_box] =
        titled_card(body, "protect_recovery_card", QStringLiteral("Ransomware recovery"), 20, 6, 20);
    auto* explanation =
        role_label(QStringLiteral("Restore a file previously placed in Velmora Secure quarantine. "
                                  "Encrypted files cannot be unlocked without the correct recovery "
                                  "key or decryptor."),
                   "description", recovery_card);
    explanation->setWordWrap(true);
    explanation->setMaximumWidth(760);
    explanation->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    recovery_box->addWidget(explanation);
    quarantine_count_label =
        styled_label(QString(), QStringLiteral("bold 10pt"), C_TEXT::blue, recovery_card);
    quarantine_count_label->setObjectName(QStringLiteral("quarantine_count"));
    recovery_box->addWidget(quarantine_count_label);
    recovery_box->addSpacing(14);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(9);
    auto* restore = page_button(QStringLiteral("Restore from quarantine"), "restore_quarantine", "Primary",
                                recovery_card);
    connect(restore, &QPushButton::clicked, this, [this] { restore_quarantined_file(); });
    buttons->addWidget(restore);
    auto* open =
        page_button(QStringLiteral("Open quarantine folder"), "open_quarantine", "Ghost", recovery_card);
    connect(open, &QPushButton::clicked, this, [this] { open_quarantine(); });
    buttons->addWidget(open);
    buttons->addStretch(1);
    recovery_box->addLayout(buttons);
    column->addWidget(recovery_card);

    // Runs only after every pill and the count label exist, so the first refresh reaches all of
    // them.
    refresh_protect_page();
    schedule_translation();
}

// A null QPointer belongs to a widget deleted with an earlier build, and it is skipped. For
// example, with 3 entries in the quarantine index the line reads "3 file(s) in quarantine"; with 0
// it reads "Quarantine is empty".
void ProtectPage::refresh_protect_page() {
    for (const auto& [key, pill] : protect_state_labels) {
        if (pill) {
            set_pill(pill, protection.layer_active(key));
        }
    }
    if (quarantine_count_label) {
        // The index is read only while the page's count line exists.
        std::size_t count = load_quarantine_index().size();
        quarantine_count_label->setText(count > 0 ? QStringLiteral("%1 file(s) in quarantine").arg(count)
                                                  : QStringLiteral("Quarantine is empty"));
    }
}

// Only boxes that differ from their switch are changed. QSignalBlocker keeps setChecked from
// firing toggled. Without it, the chain _toggle_protection, set_layer, apply_protection would save
// again and call back here. Example: Settings turns real-time off, so this box is unchecked
// silently.
void ProtectPage::mirror_switches() {
    for (const char* layer : PROTECTION_LAYERS) {
        auto it = protection_vars.find(layer);
        if (it != protection_vars.end() && it->second &&
            it->second->isChecked() != protection.switches[layer]) {
            QSignalBlocker quiet(it->second.data());
            it->second->setChecked(protection.switches[layer]);
        }
    }
    // Runs even when no box changed, because apply_protection may have started or stopped a
    // monitor, and that changes the pills.
    refresh_protect_page();
}

// Reads the box's current checked state rather than a passed value. A key without a box, or a box
// already deleted, is ignored. set_layer saves the switches and applies them, which calls
// mirror_switches back.
void ProtectPage::_toggle_protection(const std::string& key) {
    auto it = protection_vars.find(key);
    if (it == protection_vars.end() || !it->second) {
        return;
    }
    // The Settings page's real-time box is built from the switches whenever that page is shown.
    protection.set_layer(key, it->second->isChecked());
}

}  // namespace velmora
