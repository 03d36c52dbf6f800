#pragma once
// The dashboard: the status pill, the scan card with its controls, the three figures of the last
// scan and the activity table. Built once beneath the page area; the scan it starts is its own.

#include <QString>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ui/page.h"
#include "common/ui_event.h"

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;
class QVBoxLayout;
class QWidget;

namespace velmora {

class ActivityModel;
class ScanRows;
class Scanner;
struct ScanEntry;

// Seconds rounded to the nearest whole number, halves to even: a scan's recorded duration.
std::int64_t rounded_seconds(double seconds);

class DashboardPage : public Page {
  public:
    explicit DashboardPage(Shell& shell);
    ~DashboardPage() override;

    // Builds the dashboard into the content column, once.
    void build(QWidget* content, QVBoxLayout* column);
    // Uncovers the dashboard.
    void show() override;
    // While the page area covers it, the dashboard is hidden with its place kept: none of its
    // controls can take the focus or be found by assistive technology under another page.
    void set_covered(bool covered);

    void show_status(const QString& text);
    void choose();
    void start(const std::filesystem::path& target);
    void stop_scan();
    void animate_scan_icon(int index);
    void update_dashboard_stats(const ScanEntry& scan);
    // The figures of a history without scans.
    void reset_dashboard_stats();
    void record_scan(const std::filesystem::path& target, std::int64_t files, bool stopped);
    bool scan_running() const { return scanner != nullptr; }

    // The scanner's events; rows wait in the table's model until flush_rows().
    void on_event(const ResultEvent& event);
    void on_event(const ErrorEvent& event);
    void on_event(const ScanDoneEvent& event);
    void flush_rows();

    // ---- the scan
    // The rows of the current or last scan, kept by the activity table; its results are the rows
    // that are not errors.
    const ScanRows& scan_rows() const;
    std::shared_ptr<Scanner> scanner;
    std::filesystem::path scan_target;
    // What the running or last scan walks; choosing a folder meanwhile changes only scan_target.
    std::filesystem::path scanned_target;
    std::optional<std::chrono::steady_clock::time_point> scan_started;

    // ---- widgets
    QWidget* root = nullptr;
    QLabel* status_label = nullptr;
    QFrame* scan_card = nullptr;
    QFrame* progress_frame = nullptr;
    QProgressBar* progress = nullptr;
    QLabel* scan_indicator = nullptr;
    QPushButton* scan_button = nullptr;
    QPushButton* choose_button = nullptr;
    std::map<std::string, QLabel*> stat_labels;
    QTableView* table = nullptr;
    ActivityModel* activity = nullptr;

  private:
    void _set_scan_button(bool scanning);
    void _on_scan_button();
};

}  // namespace velmora
