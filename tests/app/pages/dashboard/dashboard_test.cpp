// The dashboard: scans from the scan card, the activity table, the figures and the recorded history.

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>

#include <QTextDocument>
#include <set>
#include "app/pages/dashboard/activity_model.h"
#include "app/ui/text_convert.h"
#include "app/ui/theme.h"
#include "common/path_text.h"
#include "common/time_text.h"
#include "refused_threads.h"
#include "scan/scanner.h"
#include "scan/sha256.h"
#include "storage/quarantine.h"
#include "storage/report_history.h"
#include "window_fixture.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

class DashboardTest : public WindowTest {};

// Grabs the painted viewport and samples a pixel 3 px inside the right edge of the status cell, at
// its vertical centre. This avoids the text, so the colour read is the row's background as drawn.
QColor pixel_of_row(QTableView* table, int row) {
    QRect cell = table->visualRect(table->model()->index(row, 1));
    QImage shot = table->viewport()->grab().toImage();
    return shot.pixelColor(cell.right() - 3, cell.center().y());
}

TEST_F(DashboardTest, ThreeFilesGiveStripedRowsColouredByVerdict) {
    root_.write("target/a.txt", "one");
    root_.write("target/b.txt", "two");
    root_.write("target/c.txt", "three");
    scan_and_wait(root_ / "target");

    VelmoraSecure& w = window();
    ASSERT_EQ(w.dashboard().activity->rowCount(), 3);
    // Three files give three SAFE rows whose parity tag alternates with the row index.
    EXPECT_EQ(w.dashboard().activity->tags(0), (QStringList{"SAFE", "even"}));
    EXPECT_EQ(w.dashboard().activity->tags(1), (QStringList{"SAFE", "odd"}));
    EXPECT_EQ(w.dashboard().activity->tags(2), (QStringList{"SAFE", "even"}));
    EXPECT_EQ(w.dashboard()
                  .activity->data(w.dashboard().activity->index(0, 1), Qt::ForegroundRole)
                  .value<QBrush>()
                  .color(),
              QColor(C_TEXT::green));

    // What the user sees: only the middle row has the stripe colour.
    EXPECT_EQ(pixel_of_row(w.dashboard().table, 1), QColor(ODD_ROW_BACKGROUND));
    EXPECT_NE(pixel_of_row(w.dashboard().table, 0), QColor(ODD_ROW_BACKGROUND));
    EXPECT_NE(pixel_of_row(w.dashboard().table, 2), QColor(ODD_ROW_BACKGROUND));

    // The digest column shows 16 characters and an ellipsis.
    QString hash = w.dashboard().activity->row(0).hash;
    // 16 digest characters plus one ellipsis make 17 QChars.
    EXPECT_EQ(hash.size(), 17);
    EXPECT_TRUE(hash.endsWith(QStringLiteral("…")));

    EXPECT_EQ(w.status, QStringLiteral("◈  Scan complete • 3 files • 0 threats • 0 review"));
    EXPECT_EQ(w.dashboard().scan_indicator->text(), QStringLiteral("✓  Complete"));
    // The window speaks English here: the restored button does too, without waiting for a pass.
    EXPECT_EQ(w.dashboard().scan_button->text(), QStringLiteral("▶  Scan now"));
    // The idle button uses the Primary variant. While a scan runs it switches to Danger, as the
    // next test shows.
    EXPECT_EQ(w.dashboard().scan_button->property("variant").toString(), QStringLiteral("Primary"));
    EXPECT_TRUE(w.dashboard().scan_button->isEnabled());
    EXPECT_TRUE(w.dashboard().progress_frame->isHidden());

    ReportHistory history = load_report_history();
    ASSERT_EQ(history.scans.size(), 1u);
    EXPECT_EQ(history.scans[0].files, 3);
    EXPECT_EQ(history.scans[0].result, "Completed");
    // The history records the target in canonical form, not as it was passed.
    EXPECT_EQ(history.scans[0].target, path_to_text(fs::canonical(root_ / "target")));
    EXPECT_EQ(w.dashboard().stat_labels["files"]->text(), QStringLiteral("3"));
    // The last-scan label shows the first 16 characters of the recorded date, down to the minute:
    // "2025-01-31 14:05:09" becomes "2025-01-31 14:05".
    EXPECT_EQ(w.dashboard().stat_labels["last"]->text(), qtext(history.scans[0].date.substr(0, 16)));
}

// What the table shows, what the history records and what goes into quarantine come from the
// kept rows: every path and digest exactly as the scanner found them, names that are not ASCII or
// not text at all included.
TEST_F(DashboardTest, RowsHistoryAndQuarantineKeepTheScannedPathsAndDigests) {
    struct File {
        fs::path path;
        bool threat;
    };
    // The file outside the Windows branch has a name containing byte 0xFF, which is not UTF-8.
    std::vector<File> files = {
        {root_.write(fs::path(u8"target/laporan ü 日本.txt"), "safe"), false},
        {root_.write(fs::path(u8"target/ancaman-ü.txt"), "known bad"), true},
#ifndef _WIN32
        {root_.write(fs::path(std::string("target/bad-\xff.txt")), "known bad too"), true},
#endif
    };
    std::vector<fs::path> threats;
    for (File& file : files) {
        // The rows hold canonical paths, so the expected paths are made canonical before they are
        // marked and compared.
        file.path = fs::canonical(file.path);
        if (file.threat) {
            threats.push_back(file.path);
        }
    }
    mark_as_threats(threats);
    // Queues a yes answer for the quarantine question asked after the scan.
    script->answers.push_back(true);  // move the threats to quarantine
    scan_and_wait(root_ / "target");

    VelmoraSecure& w = window();
    ActivityModel* activity = w.dashboard().activity;
    ASSERT_EQ(activity->rowCount(), static_cast<int>(files.size()));
    std::set<std::pair<std::string, std::string>> flagged_expected;
    for (const File& file : files) {
        SCOPED_TRACE(path_to_text(file.path));
        // Computes the digest independently. The stop callback never asks to stop, so the optional
        // result is expected to hold a value.
        const std::string digest = *sha256(file.path, [] { return false; });
        int found = -1;
        // Searches by exact path, because the scan order of the rows is not assumed.
        for (int i = 0; i < activity->rowCount(); ++i) {
            if (activity->rows().path(static_cast<std::size_t>(i)) == file.path) {
                found = i;
            }
        }
        ASSERT_GE(found, 0);
        ActivityRow row = activity->row(found);
        EXPECT_EQ(row.file, qpath(file.path));
        EXPECT_EQ(row.status, file.threat ? QStringLiteral("THREAT") : QStringLiteral("SAFE"));
        EXPECT_EQ(row.hash, qtext(digest.substr(0, 16)) + QStringLiteral("…"));
        EXPECT_EQ(activity->rows().digest(static_cast<std::size_t>(found)), digest);
        if (file.threat) {
            flagged_expected.insert({path_to_text(file.path), digest});
        }
    }

    ReportHistory history = load_report_history();
    ASSERT_EQ(history.scans.size(), 1u);
    // Flagged items are compared as a set of (path, digest) pairs, so their order does not matter.
    std::set<std::pair<std::string, std::string>> flagged;
    for (const FlaggedItem& item : history.scans[0].flagged) {
        EXPECT_EQ(item.status, "THREAT");
        flagged.insert({item.path, item.sha256});
    }
    EXPECT_EQ(flagged, flagged_expected);

    // The quarantine index is read only once an info message has been shown.
    ASSERT_TRUE(qt_wait_until([&] { return !script->of("info").empty(); }));
    std::set<std::pair<std::string, std::string>> quarantined;
    for (const QuarantineEntry& entry : load_quarantine_index()) {
        quarantined.insert({entry.original, entry.sha256});
    }
    EXPECT_EQ(quarantined, flagged_expected);
    // Files moved to quarantine are gone from their original places.
    for (const fs::path& threat : threats) {
        EXPECT_FALSE(fs::exists(threat)) << path_to_text(threat);
    }
}

TEST_F(DashboardTest, RunningScanShowsStopButtonAndProgress) {
    root_.write("target/a.txt", "one");
    VelmoraSecure& w = window();
    // start returns while the scan runs, so the running state can be checked right away.
    w.dashboard().start(root_ / "target");
    EXPECT_EQ(w.dashboard().scan_button->text(), QStringLiteral("■  Stop scan"));
    EXPECT_EQ(w.dashboard().scan_button->property("variant").toString(), QStringLiteral("Danger"));
    EXPECT_FALSE(w.dashboard().progress_frame->isHidden());
    EXPECT_TRUE(w.status.startsWith(QStringLiteral("◎  Scanning ")));
    EXPECT_EQ(w.dashboard().activity->rowCount(), 0);

    // A second start while scanning does nothing; the button's press is the stop action.
    auto* running = w.dashboard().scanner.get();
    w.dashboard().start(root_ / "target");
    // The same scanner object shows the second start created no new scan.
    EXPECT_EQ(w.dashboard().scanner.get(), running);
    w.dashboard().scan_button->click();
    // While a scan runs, the button sets the scanner's stop flag instead of starting a scan.
    EXPECT_TRUE(w.dashboard().scanner->stop.load());
    EXPECT_EQ(w.dashboard().scan_button->text(), QStringLiteral("Stopping…"));
    EXPECT_FALSE(w.dashboard().scan_button->isEnabled());
    EXPECT_EQ(w.dashboard().scan_indicator->text(), QStringLiteral("■  Stopping…"));
    EXPECT_EQ(w.status, QStringLiteral("■  Stopping scan…"));
    // Waits for the end of the scan so the worker does not outlive the test.
    ASSERT_TRUE(qt_wait_until([&] { return !w.scan_running(); }));
}

TEST_F(DashboardTest, StoppedScanShowsStoppedStatusAndOffersNoQuarantine) {
    auto bad = root_.write("target/bad.txt", "known bad");
    mark_as_threats({bad});
    VelmoraSecure& w = window();
    w.dashboard().start(root_ / "target");
    w.dashboard().stop_scan();
    ASSERT_TRUE(qt_wait_until([&] { return !w.scan_running(); }));
    EXPECT_TRUE(w.status.startsWith(QStringLiteral("■  Scan stopped • ")));
    EXPECT_EQ(w.dashboard().scan_indicator->text(), QStringLiteral("■  Stopped"));
    // The offer would come 300 ms after the end.
    qt_process_for(std::chrono::milliseconds(600));
    EXPECT_TRUE(script->of("question").empty());
    // With no offer, the threat file stays in place.
    EXPECT_TRUE(fs::exists(bad));
    ReportHistory history = load_report_history();
    ASSERT_EQ(history.scans.size(), 1u);
    EXPECT_EQ(history.scans[0].result, "Stopped");
}

TEST_F(DashboardTest, MissingTargetShowsErrorAndChangesNothing) {
    VelmoraSecure& w = window();
    QString status = w.status;
    fs::path target = w.dashboard().scan_target;
    w.dashboard().start(root_ / "absent");
    auto errors = script->of("error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].title, QStringLiteral("Scan"));
    // The message names the missing folder. The earlier status, target and history must be
    // unchanged.
    EXPECT_EQ(errors[0].text, QStringLiteral("Folder not found:\n") + qpath(root_ / "absent"));
    EXPECT_FALSE(w.scan_running());
    EXPECT_EQ(w.status, status);
    EXPECT_EQ(w.dashboard().scan_target, target);
    EXPECT_TRUE(load_report_history().scans.empty());
}

TEST_F(DashboardTest, AScanWhoseThreadCannotStartLeavesTheCardIdle) {
    root_.write("target/a.txt", "one");
    scan_and_wait(root_ / "target");
    VelmoraSecure& w = window();
    QString status = w.status;
    {
        // RefusedThreads makes thread creation fail while it is in scope. The test is skipped
        // where that cannot be arranged.
        RefusedThreads refused;
        if (!refused.active()) {
            GTEST_SKIP() << "this system does not let the test refuse threads";
        }
        w.dashboard().start(root_ / "target");
    }
    // No worker means no end of scan: nothing may wait for one.
    EXPECT_FALSE(w.scan_running());
    auto errors = script->of("error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].title, QStringLiteral("Scan"));
    EXPECT_TRUE(errors[0].text.startsWith(QStringLiteral("The scan cannot be started:\n")))
        << utf8(errors[0].text);
    EXPECT_EQ(w.status, status);
    EXPECT_EQ(w.dashboard().scan_button->text(), QStringLiteral("▶  Scan now"));
    EXPECT_TRUE(w.dashboard().progress_frame->isHidden());
    EXPECT_EQ(w.dashboard().activity->rowCount(), 1);  // the last scan's rows stay
    // The next scan runs as usual.
    w.dashboard().start(root_ / "target");
    ASSERT_TRUE(w.scan_running());
    ASSERT_TRUE(qt_wait_until([&] { return !w.scan_running(); }));
    // Only the first and last starts are recorded; the refused start adds no entry.
    EXPECT_EQ(load_report_history().scans.size(), 2u);
}

TEST_F(DashboardTest, ChooseSetsTargetAndCancelChangesNothing) {
    VelmoraSecure& w = window();
    fs::create_directories(root_ / "real");
    // A link to real, so the chosen target must come back as the canonical real folder.
    fs::create_directory_symlink(root_ / "real", root_ / "link");
    QString status = w.status;

    // No path is queued, so the folder dialog counts as cancelled.
    w.dashboard().choose();  // cancelled
    EXPECT_EQ(w.status, status);
    EXPECT_EQ(w.dashboard().scan_target, home());

    script->paths.push_back(qpath(root_ / "link"));
    w.dashboard().choose();
    fs::path real = fs::canonical(root_ / "real");
    EXPECT_EQ(w.dashboard().scan_target, real);
    EXPECT_EQ(w.status, QStringLiteral("▣ Folder dipilih: ") + qpath(real));
    EXPECT_EQ(w.dashboard().scan_indicator->text(), QStringLiteral("Siap dipindai"));
    EXPECT_FALSE(w.scan_running());
    EXPECT_EQ(script->of("folder")[0].title, QStringLiteral("Pilih folder atau USB"));
}

TEST_F(DashboardTest, FolderChosenDuringAScanIsTheNextTargetNotTheRecordedOne) {
    root_.write("target/a.txt", "one");
    fs::create_directories(root_ / "next");
    VelmoraSecure& w = window();
    w.dashboard().start(root_ / "target");
    ASSERT_TRUE(w.scan_running());
    // The scan's end is handled by the drain, so it cannot come before this choice.
    script->paths.push_back(qpath(root_ / "next"));
    w.dashboard().choose();
    ASSERT_TRUE(qt_wait_until([&] { return !w.scan_running(); }));

    ReportHistory history = load_report_history();
    ASSERT_EQ(history.scans.size(), 1u);
    // The recorded target is the folder being scanned when the choice was made.
    EXPECT_EQ(history.scans[0].target, path_to_text(fs::canonical(root_ / "target")));
    EXPECT_EQ(history.scans[0].files, 1);
    // The folder chosen during the scan becomes the target of the next scan.
    EXPECT_EQ(w.dashboard().scan_target, fs::canonical(root_ / "next"));
}

TEST_F(DashboardTest, OpensWithFiguresOfTheNewestScan) {
    ReportHistory history;
    // The figures come from the last entry in the list, not the first.
    history.scans.push_back({"2024-05-01 09:00:00", "/old", 7, 0, 0, "Completed", 1, {}});
    history.scans.push_back({"2025-01-31 14:05:09", "/new", 42, 3, 1, "Completed", 2, {}});
    save_report_history(history);

    VelmoraSecure& w = open_window();
    EXPECT_EQ(w.dashboard().stat_labels["threats"]->text(), QStringLiteral("3"));
    // With threats present, the threat label's style sheet contains the red text colour.
    EXPECT_TRUE(w.dashboard().stat_labels["threats"]->styleSheet().contains(QLatin1String(C_TEXT::red)));
    EXPECT_EQ(w.dashboard().stat_labels["files"]->text(), QStringLiteral("42"));
    EXPECT_EQ(w.dashboard().stat_labels["last"]->text(), QStringLiteral("2025-01-31 14:05"));
}

TEST_F(DashboardTest, FreshHistoryShowsInitialFigures) {
    VelmoraSecure& w = open_window();
    EXPECT_EQ(w.dashboard().stat_labels["threats"]->text(), QStringLiteral("0"));
    // With no history, the figures show zero threats and "Not scanned yet".
    EXPECT_EQ(w.dashboard().stat_labels["last"]->text(), QStringLiteral("Not scanned yet"));
}

TEST(ScanDuration, RoundsHalvesToEven) {
    // Exact halves go to the even neighbour (2.5 → 2, 3.5 → 4); other values round to the nearest
    // whole number.
    const std::pair<double, std::int64_t> cases[] = {{2.5, 2}, {3.5, 4}, {0.4, 0}, {2.6, 3}, {0.0, 0}};
    for (const auto& [seconds, expected] : cases) {
        EXPECT_EQ(rounded_seconds(seconds), expected) << seconds;
    }
}

TEST_F(DashboardTest, RecordScanKeepsFlaggedResultsInOrder) {
    VelmoraSecure& w = window();
    ActivityModel* activity = w.dashboard().activity;
    // The rows are staged but never flushed, yet record_scan still counts them, because it reads
    // rows() and not only the shown table.
    activity->stage_result("/a", "SAFE", "1");
    activity->stage_result("/b", "THREAT", "2");
    activity->stage_error("/broken", "Input/output error");  // not a result: never flagged
    activity->stage_result("/c", "REVIEW", "3");
    activity->stage_result("/d", "THREAT", "4");
    // With no start time, the recorded duration is 0.
    w.dashboard().scan_started.reset();
    w.dashboard().record_scan("/target", 4, false);
    ReportHistory history = load_report_history();
    ASSERT_EQ(history.scans.size(), 1u);
    const ScanEntry& scan = history.scans[0];
    EXPECT_EQ(scan.threats, 2);
    EXPECT_EQ(scan.reviews, 1);
    EXPECT_EQ(scan.duration, 0);
    // The three THREAT and REVIEW results are kept in the order they were staged. The SAFE row and
    // the error row are left out.
    ASSERT_EQ(scan.flagged.size(), 3u);
    EXPECT_EQ(scan.flagged[0].path, "/b");
    EXPECT_EQ(scan.flagged[1].status, "REVIEW");
    EXPECT_EQ(scan.flagged[2].sha256, "4");
    EXPECT_EQ(w.dashboard().stat_labels["threats"]->text(), QStringLiteral("2"));
}

TEST_F(DashboardTest, ShowDashboardUncoversItAndSetsTheStatus) {
    VelmoraSecure& w = window();
    // Opening another page covers the dashboard; showing the dashboard uncovers it.
    w.show_cleaner();
    EXPECT_TRUE(w.page_shown());
    w.show_dashboard();
    EXPECT_FALSE(w.page_shown());
    EXPECT_EQ(w.status, QStringLiteral("Security overview active"));
}

// A file may be named like markup; its tool tip shows the name as written.
TEST_F(DashboardTest, ToolTipsShowAFileNameLikeMarkupAsWritten) {
    const fs::path file = root_.write("target/" + utf8(MARKUP_NAME) + ".exe", "MZ");
    scan_and_wait(root_ / "target");
    ActivityModel* activity = window().dashboard().activity;
    ASSERT_EQ(activity->rowCount(), 1);
    const QString tip = activity->data(activity->index(0, 0), Qt::ToolTipRole).toString();
    // A tool tip is drawn as markup whenever it looks like markup.
    QString drawn = tip;
    // A tool tip is rendered as HTML when it looks like markup, so converting it through
    // QTextDocument gives the text the user actually sees. That text must equal the path.
    if (Qt::mightBeRichText(tip)) {
        QTextDocument document;
        document.setHtml(tip);
        drawn = document.toPlainText();
    }
    EXPECT_EQ(drawn, qpath(fs::canonical(file)));
}

}  // namespace
}  // namespace velmora::test
