#pragma once
// The Protect page: the three protection switches with their state pills, and the recovery card
// with the quarantine count and the restore and open-folder buttons.

#include <QPointer>
#include <map>
#include <string>

#include "app/ui/page.h"

class QCheckBox;
class QLabel;

namespace velmora {

class Protection;

class ProtectPage : public Page {
  public:
    ProtectPage(Shell& shell, Protection& protection);
    ~ProtectPage() override;

    void show() override;  // show_protect

    // The pills and the quarantine count, while the page is shown.
    void refresh_protect_page();
    // The boxes follow the switches, also when another page changed one of them.
    void mirror_switches();
    // Command of the check box of `key`.
    void _toggle_protection(const std::string& key);
    void restore_quarantined_file();
    void open_quarantine();

    Protection& protection;

    // ---- widgets, while the page is shown
    std::map<std::string, QPointer<QCheckBox>> protection_vars;
    std::map<std::string, QPointer<QLabel>> protect_state_labels;
    QPointer<QLabel> quarantine_count_label;
};

}  // namespace velmora
