#pragma once
// The cleaner page: the cleanup categories with their sizes, cleaning the ticked ones, and the
// duplicate finder. Inspections, cleaning passes and searches run on worker threads and come back
// as events; moving duplicates to the Recycle Bin runs on the UI thread.

#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "app/ui/page.h"
#include "common/ui_event.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QWidget;

namespace velmora {

class CleanerState;

class CleanerPage : public Page {
  public:
    CleanerPage(Shell& shell, CleanerState& state);

    void show() override;  // show_cleaner

    void inspect_cleaner();
    void clean_selected();
    void _clean_selected_confirmed(const std::set<std::string>& selected);
    void find_duplicates();
    void delete_duplicates();
    void _delete_duplicates_confirmed();
    // A modal dialog with "Delete" and "Cancel"; `action` runs after "Delete" has closed it.
    void confirm_action(const QString& title, const QString& message, std::function<void()> action);

    void on_event(const FoundEvent& event);
    void on_event(const InspectDoneEvent& event);
    void on_event(const CleanedEvent& event);
    void on_event(const CleanerErrorEvent& event);
    void on_event(const CleanDoneEvent& event);
    void on_event(const DuplicatesDoneEvent& event);

    CleanerState& state;

    // ---- widgets, while the page is shown
    std::map<std::string, QPointer<QCheckBox>> clean_items;
    QPointer<QLabel> clean_status;
    QPointer<QWidget> clean_list;
    QPointer<QLabel> duplicates_status;
    QPointer<QListWidget> duplicate_list;

  private:
    // Starts a cleaner worker; when no thread can start, says so and returns false.
    bool start_cleaner_worker(std::function<void()> work);
};

}  // namespace velmora
