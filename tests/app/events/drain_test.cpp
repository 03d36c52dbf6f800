// The event queue and the drain pass: rows in batches, the end of a scan, the monitors' alerts and
// the stale-monitor rule.

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTimer>
#include <thread>

#include "app/events/event_queue.h"
#include "app/pages/dashboard/activity_model.h"
#include "app/ui/text_convert.h"
#include "common/path_text.h"
#include "scan/scanner.h"
#include "storage/report_history.h"
#include "window_fixture.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

// Each test gets a fresh window from WindowTest and drives it by posting events and calling drain.
class DispatcherTest : public WindowTest {};

// Every result and alert event below carries this 64-character digest.
const std::string DIGEST(64, 'a');

TEST(WindowSizeText, TheWindowShowsTheSharedSizeText) {
    // Each case expects exactly one decimal. The unit changes at exactly 1024, so 1023 stays in
    // bytes. GB is the largest unit: 2 << 40 bytes is 2048 GB and is shown as 2048.0 GB.
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0.0 B"},     {1023, "1023.0 B"},        {1024, "1.0 KB"},          {512, "512.0 B"},
        {1536, "1.5 KB"}, {3221225472ull, "3.0 GB"}, {2ull << 40, "2048.0 GB"},
    };
    for (const auto& [size, text] : cases) {
        EXPECT_EQ(_format_size(size), QString::fromLatin1(text)) << size;
    }
}

// A worker thread posts 1000 events through the report callback, and one take_all returns all of
// them in posting order, so the last event has counted 999. A second take_all on the empty queue
// returns false.
TEST(EventQueue, KeepsOrderAcrossThreadsAndPutBack) {
    auto queue = std::make_shared<EventQueue>();
    Report report = queue_report(queue);
    std::thread worker([report] {
        for (int i = 0; i < 1000; ++i) {
            report(ScanDoneEvent{i, 0, 0});
        }
    });
    worker.join();
    std::deque<UiEvent> taken;
    ASSERT_TRUE(queue->take_all(taken));
    ASSERT_EQ(taken.size(), 1000u);
    EXPECT_EQ(std::get<ScanDoneEvent>(taken[999]).counted, 999);
    EXPECT_FALSE(queue->take_all(taken));

    // Events left by a pass that ended early come before those posted since.
    queue->put(ScanDoneEvent{2000, 0, 0});
    std::deque<UiEvent> left;
    left.push_back(ScanDoneEvent{1000, 0, 0});
    queue->put_back(std::move(left));
    std::deque<UiEvent> again;
    ASSERT_TRUE(queue->take_all(again));
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(std::get<ScanDoneEvent>(again[0]).counted, 1000);
    EXPECT_EQ(std::get<ScanDoneEvent>(again[1]).counted, 2000);
}

// A monitor's report keeps the queue alive and a queued event keeps the monitor alive: closing the
// queue with the window breaks that circle, for the events queued and those posted later.
TEST(EventQueue, AClosedQueueLetsGoOfQueuedAndLaterEvents) {
    // The queued event holds the monitor. Once the test drops its own pointer, that event is the
    // last owner. close() must release it, and any event given to put or put_back afterwards is
    // dropped, so take_all finds nothing.
    auto queue = std::make_shared<EventQueue>();
    auto monitor = RansomwareMonitor::create(queue_report(queue));
    std::weak_ptr<const RansomwareMonitor> watched = monitor;
    queue->put(MonitorStartedEvent{0, monitor});
    monitor.reset();
    ASSERT_FALSE(watched.expired()) << "the queued event holds the monitor";
    queue->close();
    EXPECT_TRUE(watched.expired());
    queue->put(ScanDoneEvent{1, 0, 0});
    std::deque<UiEvent> left;
    left.push_back(ScanDoneEvent{2, 0, 0});
    queue->put_back(std::move(left));
    std::deque<UiEvent> taken;
    EXPECT_FALSE(queue->take_all(taken));
}

// 500 results and one error go through a single drain, which raises rowsInserted once rather than
// 501 times. The error becomes row 500, after the 500 results.
TEST_F(DispatcherTest, APassInsertsItsRowsInOneBatch) {
    VelmoraSecure& w = window();
    QSignalSpy inserted(w.dashboard().activity, &QAbstractItemModel::rowsInserted);
    for (int i = 0; i < 500; ++i) {
        w.events->put(ResultEvent{"/f" + std::to_string(i), "SAFE", DIGEST});
    }
    w.events->put(ErrorEvent{"/broken", "Input/output error", ""});
    w.drain();
    EXPECT_EQ(w.dashboard().activity->rowCount(), 501);
    EXPECT_EQ(inserted.count(), 1);
    // Error rows are not results.
    EXPECT_FALSE(w.dashboard().scan_rows().is_error(499));
    EXPECT_TRUE(w.dashboard().scan_rows().is_error(500));
    // The error row: ERROR, the error text, only the stripe tag.
    EXPECT_EQ(w.dashboard().activity->row(500).status, QStringLiteral("ERROR"));
    EXPECT_EQ(w.dashboard().activity->row(500).hash, QStringLiteral("Input/output error"));
    // The stripe tag depends on the row index, so row 500 is even and row 499 odd. Result rows
    // also carry their status as a tag, and error rows do not.
    EXPECT_EQ(w.dashboard().activity->tags(500), QStringList{"even"});
    EXPECT_EQ(w.dashboard().activity->tags(499), (QStringList{"SAFE", "odd"}));
}

// ScanDoneEvent{5, 2, 0} reports 5 files and skip counts of 2 and 0. The drain first sets the
// summary status. The skip-count text replaces it later, which is why the test waits for it.
TEST_F(DispatcherTest, ScanEndWithSkippedFilesShowsTheSkipCounts) {
    VelmoraSecure& w = window();
    w.events->put(ScanDoneEvent{5, 2, 0});
    w.drain();
    EXPECT_EQ(w.status, QStringLiteral("◈  Scan complete • 5 files • 0 threats • 0 review"));
    ASSERT_TRUE(qt_wait_until([&] { return w.status.startsWith(QStringLiteral("Scan complete - ")); }));
    EXPECT_EQ(w.status,
              QStringLiteral("Scan complete - 5 files - 2 OneDrive online-only skipped - 0 protected files "
                             "skipped"));
}

// The scanner's stop flag is set before the drain, so the scan end counts as stopped even though a
// threat arrived in the same pass.
TEST_F(DispatcherTest, StoppedScanWithThreatsOffersNoQuarantine) {
    auto bad = root_.write("target/bad.exe", "x");
    VelmoraSecure& w = window();
    w.dashboard().scanner = std::make_shared<Scanner>(discard_events());
    w.dashboard().scanner->stop = true;  // stopped after the threat was classified
    w.events->put(ResultEvent{bad, "THREAT", DIGEST});
    w.events->put(ScanDoneEvent{1, 0, 0});
    w.drain();
    EXPECT_EQ(w.status, QStringLiteral("■  Scan stopped • 1 files • 1 threats • 0 review"));
    EXPECT_EQ(w.dashboard().scan_indicator->text(), QStringLiteral("■  Stopped"));
    EXPECT_FALSE(w.scan_running());
    // A completed scan offers its threats 300 ms after the end; a stopped one never does.
    qt_process_for(std::chrono::milliseconds(600));
    EXPECT_TRUE(script->calls.empty());
    EXPECT_TRUE(fs::exists(bad));
    // A stopped scan still goes into the history, with result "Stopped" and its one threat.
    ReportHistory history = load_report_history();
    ASSERT_EQ(history.scans.size(), 1u);
    EXPECT_EQ(history.scans[0].result, "Stopped");
    EXPECT_EQ(history.scans[0].threats, 1);
}

// Both alerts name a monitor that is no longer the window's. For the first, a newer monitor has
// replaced it; for the second, no monitor is set at all. In both cases the drain ignores the
// alert, and status, history, dialogs and file all stay unchanged.
TEST_F(DispatcherTest, StaleRealtimeAlertChangesNothing) {
    auto bad = root_.write("drop/bad.exe", "x");
    VelmoraSecure& w = window();
    QString status = w.status;
    auto switched_off = fake_monitor<RealtimeMonitor>();
    w.protection().realtime_monitor = fake_monitor<RealtimeMonitor>();  // switched off and on again since
    w.events->put(RealtimeAlertEvent{bad, "THREAT", DIGEST, switched_off});
    w.protection().realtime_monitor.reset();
    w.events->put(RealtimeAlertEvent{bad, "THREAT", DIGEST, switched_off});  // and now off
    w.drain();
    EXPECT_EQ(w.status, status);
    EXPECT_TRUE(load_report_history().events.empty());
    EXPECT_TRUE(script->calls.empty());
    EXPECT_TRUE(fs::exists(bad));
}

// The scripted yes answers the single question, the file leaves its folder, and the history gets
// two events in order: the detection, then the quarantine. The history texts are in Indonesian
// while the status is in English.
TEST_F(DispatcherTest, RealtimeAlertRecordsAndOffersTheFile) {
    auto bad = root_.write("drop/bad.exe", "x");
    VelmoraSecure& w = window();
    w.protection().realtime_monitor = fake_monitor<RealtimeMonitor>();
    script->answers.push_back(true);
    w.events->put(RealtimeAlertEvent{bad, "THREAT", DIGEST, w.protection().realtime_monitor});
    w.drain();
    EXPECT_EQ(w.status, QStringLiteral("⚠  Real-time file monitoring: bad.exe flagged as THREAT"));
    auto questions = script->of("question");
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].title, QStringLiteral("Real-time file monitoring"));
    EXPECT_FALSE(fs::exists(bad));
    auto events = load_report_history().events;
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, "Real-time");
    EXPECT_EQ(events[0].detail, path_to_text(bad) + " terdeteksi sebagai THREAT");
    EXPECT_EQ(events[1].kind, "Karantina");
    EXPECT_EQ(events[1].detail, path_to_text(bad) + " dipindahkan ke karantina (Real-time file monitoring)");
}

// A scanner that is set counts as a running scan, so a new drive is only recorded and announced in
// the status, and no question is asked.
TEST_F(DispatcherTest, UsbDriveDuringAScanOnlyRecordsAndTellsTheStatus) {
    VelmoraSecure& w = window();
    w.protection().usb_monitor = fake_monitor<UsbMonitor>();
    w.dashboard().scanner = std::make_shared<Scanner>(discard_events());  // a scan in progress
    w.events->put(UsbInsertedEvent{"/media/stick", w.protection().usb_monitor});
    w.drain();
    EXPECT_EQ(w.status,
              QStringLiteral("⏏  USB drive /media/stick connected • finish the current scan to scan it"));
    EXPECT_TRUE(script->calls.empty());
    auto events = load_report_history().events;
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, "USB");
    EXPECT_EQ(events[0].detail, "Drive USB /media/stick terhubung");
    // Clearing the scanner leaves the window idle again.
    w.dashboard().scanner.reset();
}

// A drive path whose name contains markup must reach the status label and be shown as literal
// text, not rendered.
TEST_F(DispatcherTest, DriveAndFileNamesWithMarkupShowAsWrittenInTheStatus) {
    VelmoraSecure& w = window();
    w.protection().usb_monitor = fake_monitor<UsbMonitor>();
    w.dashboard().scanner = std::make_shared<Scanner>(discard_events());  // a scan in progress
    w.events->put(
        UsbInsertedEvent{path_of(QStringLiteral("/media/u/") + MARKUP_NAME), w.protection().usb_monitor});
    w.drain();
    ASSERT_TRUE(w.dashboard().status_label->text().contains(MARKUP_NAME));
    EXPECT_TRUE(shown_as_written(w.dashboard().status_label));
    w.dashboard().scanner.reset();
}

// No fixture window is used here. Every 10 ms a timer looks for visible message boxes, records
// whether each box's label shows its text as written, and answers No, so the modal calls return.
// plain is reset between the question and the warning so the second check has its own result.
TEST(MessageBoxes, ShowPathsWithMarkupAsWritten) {
    const QString text = QStringLiteral("USB drive detected: /media/u/") + MARKUP_NAME;
    std::optional<bool> plain;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(top);
            if (box == nullptr || !box->isVisible()) {
                continue;
            }
            if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
                plain = shown_as_written(label);
            }
            box->done(QMessageBox::No);
        }
    });
    closer.start(10);
    QtDialogs dialogs;
    dialogs.ask_yes_no(nullptr, QStringLiteral("USB protection"), text);
    ASSERT_TRUE(plain.has_value());
    EXPECT_TRUE(*plain);
    plain.reset();
    dialogs.show_warning(nullptr, QStringLiteral("Ransomware protection"), text);
    ASSERT_TRUE(plain.has_value());
    EXPECT_TRUE(*plain);
}

// The window is idle and on the Reports page. The scripted yes switches navigation to Dashboard,
// hides the page and starts a scan of the drive's canonical path.
TEST_F(DispatcherTest, UsbDriveWhenIdleOffersAScanOfIt) {
    root_.write("stick/a.txt", "one");
    VelmoraSecure& w = window();
    w.protection().usb_monitor = fake_monitor<UsbMonitor>();
    w.show_report();
    w.set_active_nav(QStringLiteral("Reports"));
    script->answers.push_back(true);
    w.events->put(UsbInsertedEvent{root_ / "stick", w.protection().usb_monitor});
    w.drain();
    auto questions = script->of("question");
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].title, QStringLiteral("USB protection"));
    EXPECT_EQ(
        questions[0].text,
        QStringLiteral("USB drive detected: %1\n\nScan it for threats now?").arg(qpath(root_ / "stick")));
    EXPECT_EQ(w.active_nav, QStringLiteral("Dashboard"));
    EXPECT_FALSE(w.page_shown());
    // A scan of one file may already have ended within the same pass.
    EXPECT_EQ(w.dashboard().scan_target, fs::canonical(root_ / "stick"));
    // The test waits for the scan of the single file, which must yield one activity row and one
    // history entry.
    ASSERT_TRUE(qt_wait_until([&] { return !w.scan_running(); }));
    EXPECT_EQ(w.dashboard().activity->rowCount(), 1);
    ASSERT_EQ(load_report_history().scans.size(), 1u);
}

// The alert reports 14 changed files and 7 new files, with one sample path whose extension the
// warning names.
TEST_F(DispatcherTest, RansomAlertWarnsOffersAndRearms) {
    auto locked = root_.write("docs/report.docx.locked", "x");
    VelmoraSecure& w = window();
    w.protection().ransom_monitor = fake_monitor<RansomwareMonitor>();
    auto alerted = w.protection().ransom_monitor;
    w.events->put(RansomAlertEvent{{locked}, 14, 7, alerted});
    w.drain();
    // The alerted shield is released and a new one armed, the ransomware switch being on.
    ASSERT_NE(w.protection().ransom_monitor, nullptr);
    EXPECT_NE(w.protection().ransom_monitor, alerted);
    EXPECT_TRUE(w.protection().ransom_monitor->running());
    auto warnings = script->of("warning");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].title, QStringLiteral("Ransomware protection"));
    EXPECT_EQ(warnings[0].text,
              QStringLiteral("Suspicious file activity was detected.\n\nChanged files: 14\nNew files: "
                             "7\nSuspicious extension: .locked\n\nNo files were deleted "
                             "automatically."));
    ASSERT_EQ(script->of("question").size(), 1u);  // answered "No"
    EXPECT_TRUE(fs::exists(locked));
    auto events = load_report_history().events;
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].detail,
              "Aktivitas mencurigakan: 14 file berubah, 7 file baru, contoh " + path_to_text(locked));
    // Re-applying the switches replaces the alert's status with the protection summary.
    EXPECT_EQ(w.status, QStringLiteral("◈  Protection active • Real-time • USB • Ransomware"));
}

// An exit code of 0 closes the window. The real-time alert queued behind it in the same pass must
// then cause nothing beyond the info dialog.
TEST_F(DispatcherTest, NothingReactsAfterASuccessfulUninstallClosedTheWindow) {
    auto bad = root_.write("drop/bad.exe", "x");
    VelmoraSecure& w = window();
    w.protection().realtime_monitor = fake_monitor<RealtimeMonitor>();
    w.events->put(UninstallDoneEvent{0, "Removing velmora ..."});
    w.events->put(RealtimeAlertEvent{bad, "THREAT", DIGEST, w.protection().realtime_monitor});
    w.drain();
    ASSERT_EQ(script->calls.size(), 1u);
    EXPECT_EQ(script->calls[0].kind, "info");
    // The program is gone for the user: no offer, no recorded event, no later pass.
    qt_process_for(std::chrono::milliseconds(300));
    EXPECT_EQ(script->calls.size(), 1u);
    EXPECT_TRUE(load_report_history().events.empty());
    EXPECT_TRUE(fs::exists(bad));
    // Running the deferred deletions destroys the closed window, and the fixture's window_ becomes
    // null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window_);
}

// The output has 903 characters, and the error dialog keeps substr(103), its last 800. So "END"
// stays visible and the leading x's are cut off.
TEST_F(DispatcherTest, FailedUninstallShowsTheOutputTail) {
    VelmoraSecure& w = window();
    std::string output = std::string(900, 'x') + "END";
    w.events->put(UninstallDoneEvent{1, output});
    w.drain();
    auto errors = script->of("error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].text,
              QStringLiteral("Uninstall failed or was cancelled.\n\n") + qtext(output.substr(103)));
    EXPECT_EQ(w.status, QStringLiteral("Uninstall cancelled or failed"));
}

}  // namespace
}  // namespace velmora::test
