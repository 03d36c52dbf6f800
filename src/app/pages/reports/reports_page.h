#pragma once
// The Reports page: the last scan in five figures, its flagged files, the scan history and the
// protection events; exporting the history as CSV and clearing it. The page builds its texts in
// the chosen language itself, so no translation pass follows.

#include <QPointer>
#include <vector>

#include "app/ui/page.h"
#include "storage/report_history.h"

class QTableView;

namespace velmora {

class ReportsPage : public Page {
  public:
    explicit ReportsPage(Shell& shell);

    void show() override;  // show_report

    void quarantine_from_report();
    void export_report();
    void clear_report_history();

    // ---- while the page is shown
    std::vector<FlaggedItem> report_flagged;  // the flagged table's items, row by row
    QPointer<QTableView> report_flagged_view;
};

}  // namespace velmora
