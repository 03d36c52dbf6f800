/*
 * Builds the Settings page's widgets each time it is shown and carries out the commands they
 * raise. show() takes each option box's first state from the stored preferences, Protection's
 * real-time switch and the current autostart state. It wires the real-time box to Protection's
 * layer switch and every other box to set_general_preference. It also keeps pointers to the boxes
 * and to the database date and count labels, so a later command or DatabaseDoneEvent can update
 * them while the page is shown. set_general_preference loads, changes and saves the whole
 * preference file on each toggle and applies the change at once.
 */
#include "app/pages/settings/settings_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <fstream>
#include <iostream>

#include "app/language/translation.h"
#include "app/pages/protect/protection.h"
#include "app/pages/settings/virus_database.h"
#include "app/ui/dialogs.h"
#include "app/ui/page_kit.h"
#include "app/ui/shell.h"
#include "app/ui/text_convert.h"
#include "app/ui/theme.h"
#include "common/count_text.h"
#include "platform/find_executable.h"
#include "platform/open_default.h"
#include "platform/process.h"
#include "scan/database_info.h"
#include "scan/scanner.h"
#include "storage/activity_log.h"
#include "storage/autostart.h"
#include "storage/json_file.h"
#include "storage/preferences.h"
#include "storage/storage_init.h"
#include "storage/storage_paths.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

// Indented by `left`, with the given space above and below. A wrapped text takes the width it is
// given (up to its maximum); anything else keeps its own width.
QHBoxLayout* placed(QWidget* widget, int left, int top, int bottom) {
    auto* row = new QHBoxLayout();
    row->setContentsMargins(left, top, 0, bottom);
    row->setSpacing(0);
    auto* label = qobject_cast<QLabel*>(widget);
    const bool wrapped = label != nullptr && label->wordWrap();
    // A word-wrapped label gets stretch factor 1 and no trailing stretch, so it widens with the
    // row up to its maximum width. Any other widget gets factor 0 and a trailing stretch of 1 that
    // takes the spare room, which keeps the widget left-aligned at its own size.
    row->addWidget(widget, wrapped ? 1 : 0);
    row->addStretch(wrapped ? 0 : 1);
    return row;
}

// One option box: `name` is the preference key, the suffix of the box's object name
// ("setting_heuristics"), and the key that picks its first state in show() and the page pointer
// that keeps it.
struct OptionRow {
    const char* name;
    const char* title;
    const char* description;
};

// Built in Indonesian; the translation pass shows the English forms.
const OptionRow OPTION_ROWS[] = {
    {"realtime", "Pemantauan file real-time", "Pindai otomatis file program baru di Downloads dan Desktop."},
    {"heuristics", "Aktifkan heuristik pemindaian",
     "Tandai file mencurigakan (ekstensi ganda, program terenkripsi) sebagai PERLU DITINJAU."},
    {"activity_log", "Simpan log aktivitas",
     "Catat pemindaian, karantina, dan kesalahan ke file log aplikasi."},
    {"autostart", "Mulai otomatis saat login",
     "Jalankan Velmora Secure otomatis saat Anda login ke komputer."},
};

// Titles of the dialogs raised by commands after the page is built.
const QString SETTINGS_TITLE = QStringLiteral("Settings");
const QString LOG_TITLE = QStringLiteral("Activity log");

}  // namespace

// Protection and the database updater are held by reference, so both must outlive the page and the
// connections its widgets make.
SettingsPage::SettingsPage(Shell& shell, Protection& protection, VirusDatabase& database)
    : Page(shell), protection(protection), database(database) {}

// Rebuilds every widget from the stored state on each call; the preferences loaded here only give
// the boxes their first states.
void SettingsPage::show() {
    QVBoxLayout* page_layout = begin_page();
    QWidget* page = area();
    Json preferences = load_preferences();

    QLabel* title = page_title(QStringLiteral("Settings"), page);
    title->setObjectName(QStringLiteral("settings_title"));
    page_layout->addLayout(placed(title, 38, 32, 20));

    // ---- general preferences
    auto [card, column] =
        titled_card(page, "preferences_card", QStringLiteral("General preferences"), 22, 12, 0);

    auto* language_row = new QHBoxLayout();
    language_row->setContentsMargins(0, 0, 0, 12);
    auto* language_label = role_label(QStringLiteral("Language"), nullptr, card);
    language_row->addWidget(language_label);
    language_row->addStretch(1);
    auto* language_box = new QComboBox(card);
    language_label->setBuddy(language_box);  // names the list for assistive technology
    language_box->setObjectName(QStringLiteral("language_box"));
    language_box->setEditable(false);
    // Index 0 is English and 1 Indonesian. The handler below passes the chosen item's text to
    // set_language, so the item texts are the values the shell receives.
    language_box->addItems({QStringLiteral("English"), QStringLiteral("Indonesia")});
    // Any stored value other than "English" means Indonesian.
    language_box->setCurrentIndex(english() ? 0 : 1);
    // The box is sized for 16 characters plus an icon rather than by its items.
    language_box->setMinimumContentsLength(16);
    language_box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // activated is emitted only for a choice made by the user, so the setCurrentIndex call above
    // does not switch the language.
    connect(language_box, &QComboBox::activated, this,
            [this, language_box](int index) { shell_.set_language(language_box->itemText(index)); });
    language_row->addWidget(language_box);
    column->addLayout(language_row);

    // Keyed by the same names as OPTION_ROWS; values.at in the loop throws std::out_of_range for a
    // row whose name is missing here, so both lists change together.
    const std::map<std::string, bool> values = {
        {"realtime", protection.switches["realtime"]},
        {"heuristics", json_bool(preferences, "heuristics", true)},
        {"activity_log", json_bool(preferences, "activity_log", true)},
        {"autostart", autostart_enabled()},
    };
    for (const OptionRow& option : OPTION_ROWS) {
        const std::string key = option.name;
        auto* row = new QVBoxLayout();
        row->setContentsMargins(0, 5, 0, 5);
        row->setSpacing(0);
        auto* box = new QCheckBox(QString::fromUtf8(option.title), card);
        box->setObjectName(QStringLiteral("setting_%1").arg(QLatin1String(option.name)));
        set_role(box, "option");
        box->setCursor(Qt::PointingHandCursor);
        // Checked before the toggled connection is made, so the first state does not run a command
        // or rewrite the preferences.
        box->setChecked(values.at(key));
        // A click, the Space key and assistive technology's toggle all run the command; the page
        // setting a box from code does so with the box's signals blocked.
        if (key == "realtime") {
            // The real-time handler ignores the signal's argument and reads the state back from
            // the box through realtime_setting_var.
            connect(box, &QCheckBox::toggled, this, [this] { _toggle_realtime_from_settings(); });
        } else {
            connect(box, &QCheckBox::toggled, this,
                    [this, key](bool on) { set_general_preference(key, on); });
        }
        row->addWidget(box);
        QLabel* description = role_label(QString::fromUtf8(option.description), "note", card);
        description->setWordWrap(true);
        auto* description_row = new QHBoxLayout();
        description_row->setContentsMargins(28, 0, 0, 0);
        description_row->addWidget(description);
        row->addLayout(description_row);
        // Only the activity log row gets the open-log link, indented 26 pixels under its box.
        if (key == "activity_log") {
            auto* link = new QPushButton(QStringLiteral("Buka file log"), card);
            link->setObjectName(QStringLiteral("open_log_file"));
            set_variant(link, "Link");
            link->setFlat(true);
            link->setCursor(Qt::PointingHandCursor);
            connect(link, &QPushButton::clicked, this, [this] { open_log_file(); });
            row->addLayout(placed(link, 26, 0, 0));
        }
        column->addLayout(row);
        // Any name that matches none of the first three branches binds to autostart_var, so a new
        // option row needs its own branch here. Assigning through the reference stores the box in
        // that member.
        QPointer<QCheckBox>& var = key == "realtime"       ? realtime_setting_var
                                   : key == "heuristics"   ? heuristics_var
                                   : key == "activity_log" ? activity_log_var
                                                           : autostart_var;
        var = box;
    }
    QLabel* footer = role_label(
        QStringLiteral("Perubahan langsung berlaku dan diingat saat aplikasi dibuka kembali."), "note", card);
    footer->setWordWrap(true);
    // No indent, 12 pixels above and 22 below the last option.
    column->addLayout(placed(footer, 0, 12, 22));
    page_layout->addLayout(card_row(card, 0));

    // ---- virus database
    auto [database_card, db_column] =
        titled_card(page, "database_card", QStringLiteral("Virus database"), 18, 5, 0);
    QLabel* about =
        role_label(QStringLiteral("Virus signatures come from ClamAV FreshClam. Velmora Secure adds simple "
                                  "heuristics (double extensions, packed programs) that flag suspicious "
                                  "files for review."),
                   "note", database_card);
    about->setWordWrap(true);
    // The explanation wraps and is capped at 760 pixels wide.
    about->setMaximumWidth(760);
    db_column->addLayout(placed(about, 0, 0, 12));

    // Read once for the three figures. Only the date and count labels are kept, and the
    // DatabaseDoneEvent handler refreshes those two. The engine version label stays as built.
    const DatabaseInfo info = database_info();
    struct Statistic {
        const char* name;
        const char* caption;
        QString value;
    };
    const Statistic statistics[] = {
        {"updated", "LAST UPDATED", qtext(info.updated)},
        {"count", "DETECTION SIGNATURES", qtext(format_count(info.count))},
        {"clamav", "CLAMAV ENGINE", qtext(info.clamav)},
    };
    auto* stats_row = new QHBoxLayout();
    stats_row->setContentsMargins(0, 0, 0, 14);
    stats_row->setSpacing(10);
    for (const Statistic& statistic : statistics) {
        auto [box, value] =
            stat_box(database_card, QString::fromUtf8(statistic.caption), statistic.value, "db_value");
        value->setObjectName(QStringLiteral("db_%1").arg(QLatin1String(statistic.name)));
        mark_observable(value);
        // Each stat box gets stretch factor 1, so the three share the row's width equally.
        stats_row->addWidget(box, 1);
        if (std::string_view(statistic.name) == "updated") {
            db_updated_var = value;
        } else if (std::string_view(statistic.name) == "count") {
            db_count_var = value;
        }
    }
    db_column->addLayout(stats_row);

    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(0, 0, 0, 18);
    buttons->setSpacing(9);
    auto* update_button = new QPushButton(QStringLiteral("Update virus database"), database_card);
    update_button->setObjectName(QStringLiteral("update_database"));
    set_variant(update_button, "Primary");
    update_button->setCursor(Qt::PointingHandCursor);
    // A request from this button is not silent, so the end of the update is reported in a dialog.
    connect(update_button, &QPushButton::clicked, this, [this] { database.update_virus_database(false); });
    buttons->addWidget(update_button);
    auto* uninstall_button = new QPushButton(QStringLiteral("Uninstall Velmora Secure"), database_card);
    uninstall_button->setObjectName(QStringLiteral("uninstall"));
    set_variant(uninstall_button, "Danger");
    uninstall_button->setCursor(Qt::PointingHandCursor);
    connect(uninstall_button, &QPushButton::clicked, this, [this] { uninstall_app(); });
    buttons->addWidget(uninstall_button);
    buttons->addStretch(1);
    db_column->addLayout(buttons);
    page_layout->addLayout(card_row(database_card, 18));

    page_layout->addSpacing(24);
    page_layout->addStretch(1);
    // Scheduled last, once every widget with text on the page exists.
    schedule_translation();
}

void SettingsPage::_toggle_realtime_from_settings() {
    // The box is gone when the page is not shown; then nothing changes.
    if (!realtime_setting_var) {
        return;
    }
    protection.set_layer("realtime", realtime_setting_var->isChecked());
}

void SettingsPage::set_general_preference(const std::string& key, bool value) {
    // Each call reloads the stored preferences and saves them whole, so other keys changed since
    // show() are kept. Example: unchecking heuristics stores "heuristics": false and clears
    // Scanner::heuristics. The autostart choice is saved even when set_autostart then fails.
    Json preferences = load_preferences();
    preferences[key] = value;
    save_preferences(preferences);
    if (key == "heuristics") {
        Scanner::heuristics = value;  // also for the next file of a scan or monitor already running
    } else if (key == "activity_log") {
        apply_activity_log(value);
    } else if (key == "autostart") {
        try {
            set_autostart(value);
        } catch (const std::exception& error) {
            // The box shows the real state again; the stored choice stays as asked.
            if (autostart_var) {
                // Signals are blocked while the box is reset, so correcting it does not call
                // set_general_preference again with the other value.
                QSignalBlocker quiet(autostart_var.data());
                autostart_var->setChecked(autostart_enabled());
            }
            dialogs().show_error(
                window(), SETTINGS_TITLE,
                QStringLiteral("Could not change automatic start:\n") + qtext(error_text(error)));
        }
    }
}

void SettingsPage::open_log_file() {
    fs::path log_file;
    try {
        // A failure to prepare storage or to create the file ends the command with a line on
        // stderr and no dialog.
        init_storage();
        log_file = storage_paths().LOG_FILE;
        std::error_code ec;
        // The error_code overload does not throw; a failed check counts as "missing", and creating
        // the file is tried next.
        if (!fs::exists(log_file, ec)) {
            // Append mode creates an empty file and leaves an existing one untouched. A failed
            // open becomes a filesystem_error, so the single catch below handles it.
            std::ofstream create(log_file, std::ios::app);
            if (!create) {
                throw fs::filesystem_error("cannot create the log file", log_file,
                                           std::make_error_code(std::errc::permission_denied));
            }
        }
    } catch (const std::exception& error) {
        // Without a folder or a file there is nothing to open.
        std::cerr << "velmora: cannot prepare the log file: " << error_text(error) << '\n';
        return;
    }
    std::string failure;
#ifdef _WIN32
    // Returns a failure text, empty on success.
    failure = open_with_default_app(log_file);
#else
    // Elsewhere the file goes to xdg-open, started detached. Without xdg-open, the dialog shows
    // the file's path instead.
    auto opener = find_executable("xdg-open");
    if (!opener) {
        dialogs().show_info(window(), LOG_TITLE, qpath(log_file));
        return;
    }
    failure = start_detached({path_arg(*opener), path_arg(log_file)});
#endif
    // A non-empty failure text from either platform's opener is shown as an error.
    if (!failure.empty()) {
        dialogs().show_error(window(), LOG_TITLE, qtext(failure));
    }
}

}  // namespace velmora
