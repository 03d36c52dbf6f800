// The reports page: texts in the chosen language, figures, the three tables and their heights, the
// quarantine action, the export and clearing the history.

#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>

#include "app/ui/report_table.h"
#include "app/ui/text_convert.h"
#include "app/ui/theme.h"
#include "common/path_text.h"
#include "storage/preferences.h"
#include "storage/quarantine.h"
#include "storage/report_export.h"
#include "storage/report_history.h"
#include "support/scan_entry.h"
#include "window_fixture.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

// 64 characters, the length of a hex SHA-256. It is stored as the threat's digest and expected
// back in the quarantine index after the quarantine action.
const std::string DIGEST(64, 'c');

class ReportPageTest : public WindowTest {
  protected:
    // An older stopped scan, then a completed one with a present threat and a moved review.
    void store_history() {
        // The threat file really exists, while gone.doc.exe is never written. That is why the
        // first flagged row shows "Still present" and the second shows "Moved".
        present_ = root_.write("scan/bad.exe", "bad");
        ReportHistory history;
        // scan_entry's arguments are time, target, file count, state and, optionally, the flagged
        // files as path, verdict and digest.
        history.scans.push_back(scan_entry("2025-01-30 08:00:00", "/media/stick", 12, "Stopped"));
        history.scans.push_back(scan_entry("2025-01-31 14:05:09", path_to_text(root_ / "scan"), 321,
                                           "Completed",
                                           {{path_to_text(present_), "THREAT", DIGEST},
                                            {path_to_text(root_ / "scan/gone.doc.exe"), "REVIEW", ""}}));
        // The events are stored oldest first, and the events table shows them newest first.
        history.events.push_back({"2025-01-31 14:06:00", EVENT_QUARANTINE, "/x dipindahkan ke karantina"});
        history.events.push_back({"2025-01-31 15:00:00", EVENT_RESTORE, "Dipulihkan: /x"});
        save_report_history(history);
    }

    // The nav is set to Reports before the page is built, the same as when the page is reached
    // through the rail.
    VelmoraSecure& open_report() {
        VelmoraSecure& w = open_window();
        w.set_active_nav(QStringLiteral("Reports"));
        w.show_report();
        return w;
    }

    // The lookup is by object name across the whole window and returns null when no such child
    // exists; text() dereferences the result without checking.
    template <typename T = QLabel>
    T* find(const char* name) {
        return window().findChild<T*>(QString::fromLatin1(name));
    }
    QString text(const char* name) { return find(name)->text(); }
    ReportTable* table(const char* name) { return find<ReportTable>(name); }

    // Reads every column of one row, so a whole row can be compared to a QStringList in one
    // expectation.
    static QStringList row(ReportTable* table, int r) {
        QStringList values;
        for (int c = 0; c < table->columnCount(); ++c) {
            values << table->item(r, c)->text();
        }
        return values;
    }

    // Each row is added to the selection with Select | Rows, so earlier selections stay in place.
    static void select_rows(ReportTable* table, std::initializer_list<int> rows) {
        for (int r : rows) {
            table->selectionModel()->select(table->model()->index(r, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }

    fs::path present_;
};

TEST_F(ReportPageTest, EnglishFiguresAndTables) {
    store_history();
    open_report();

    EXPECT_EQ(text("report_title"), QStringLiteral("Security report"));
    EXPECT_EQ(
        text("report_summary"),
        QStringLiteral("Last scan: 2025-01-31 14:05:09 • %1 • Completed in 4 s").arg(qpath(root_ / "scan")));
    EXPECT_EQ(find<QPushButton>("report_export")->text(), QStringLiteral("Export report"));
    EXPECT_EQ(find<QPushButton>("report_clear")->text(), QStringLiteral("Clear history"));

    // The file count is that of the last scan (321). There is one THREAT and one REVIEW, the empty
    // quarantine index gives 0, and there are 2 stored scans.
    const std::pair<const char*, QString> figures[] = {
        {"report_figure_files", QStringLiteral("321")}, {"report_figure_threats", QStringLiteral("1")},
        {"report_figure_reviews", QStringLiteral("1")}, {"report_figure_quarantine", QStringLiteral("0")},
        {"report_figure_scans", QStringLiteral("2")},
    };
    for (const auto& [name, value] : figures) {
        EXPECT_EQ(text(name), value) << name;
    }
    EXPECT_EQ(find("report_figure_threats")->styleSheet(), QStringLiteral("color: %1;").arg(C_TEXT::red));
    EXPECT_EQ(find("report_figure_reviews")->styleSheet(), QStringLiteral("color: %1;").arg(C_TEXT::amber));
    EXPECT_EQ(find("report_figure_scans")->styleSheet(), QStringLiteral("color: %1;").arg(C::muted));

    ReportTable* flagged = table("report_flagged_table");
    ASSERT_NE(flagged, nullptr);
    EXPECT_EQ(flagged->horizontalHeaderItem(2)->text(), QStringLiteral("STATE"));
    ASSERT_EQ(flagged->rowCount(), 2);
    EXPECT_EQ(row(flagged, 0), (QStringList{qpath(present_), "THREAT", "Still present"}));
    EXPECT_EQ(row(flagged, 1), (QStringList{qpath(root_ / "scan/gone.doc.exe"), "REVIEW", "Moved"}));
    // The tags are the row parity followed by the verdict; for example, row 1 carries "odd" and
    // "REVIEW".
    EXPECT_EQ(flagged->tags(0), (QStringList{"even", "THREAT"}));
    EXPECT_EQ(flagged->tags(1), (QStringList{"odd", "REVIEW"}));
    EXPECT_EQ(flagged->item(0, 0)->foreground().color(), QColor(QLatin1String(C_TEXT::red)));
    EXPECT_EQ(flagged->item(1, 2)->background().color(), QColor(QStringLiteral("#dae8f8")));
    EXPECT_EQ(flagged->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(find<QPushButton>("report_quarantine")->text(), QStringLiteral("Quarantine selected files"));

    ReportTable* scans = table("report_scans_table");
    ASSERT_EQ(scans->rowCount(), 2);
    EXPECT_EQ(scans->horizontalHeaderItem(0)->text(), QStringLiteral("LOCATION"));
    // Scans are listed newest first: the completed scan with its 1 threat and 1 review comes
    // before the stopped one, which has no flagged files.
    EXPECT_EQ(row(scans, 0),
              (QStringList{qpath(root_ / "scan"), "2025-01-31 14:05:09", "321", "1", "1", "Completed"}));
    EXPECT_EQ(row(scans, 1), (QStringList{"/media/stick", "2025-01-30 08:00:00", "12", "0", "0", "Stopped"}));

    ReportTable* events = table("report_events_table");
    ASSERT_EQ(events->rowCount(), 2);
    // The kind column is translated to the page language, while the detail stays exactly as it was
    // stored.
    EXPECT_EQ(row(events, 0), (QStringList{"Dipulihkan: /x", "2025-01-31 15:00:00", "Restore"}));
    EXPECT_EQ(row(events, 1),
              (QStringList{"/x dipindahkan ke karantina", "2025-01-31 14:06:00", "Quarantine"}));
}

TEST_F(ReportPageTest, IndonesianTextsAndStoredWords) {
    set_preference("language", "Indonesia");
    store_history();
    open_report();
    EXPECT_EQ(text("report_title"), QStringLiteral("Laporan keamanan"));
    EXPECT_EQ(text("report_summary"),
              QStringLiteral("Pemindaian terakhir: 2025-01-31 14:05:09 • %1 • Selesai dalam 4 detik")
                  .arg(qpath(root_ / "scan")));
    // The stored states and kinds are shown in Indonesian words on an Indonesian page.
    EXPECT_EQ(row(table("report_flagged_table"), 0).last(), QStringLiteral("Masih ada"));
    EXPECT_EQ(row(table("report_flagged_table"), 1).last(), QStringLiteral("Sudah dipindah"));
    EXPECT_EQ(row(table("report_scans_table"), 1).last(), QStringLiteral("Dihentikan"));
    EXPECT_EQ(row(table("report_events_table"), 0).last(), QStringLiteral("Pemulihan"));
    EXPECT_EQ(find<QPushButton>("report_quarantine")->text(), QStringLiteral("Karantina file terpilih"));
    // No translation pass follows the reports page.
    qt_process_for(std::chrono::milliseconds(50));
    EXPECT_EQ(text("report_title"), QStringLiteral("Laporan keamanan"));
}

TEST_F(ReportPageTest, EmptyHistoryShowsTheEmptyTexts) {
    VelmoraSecure& w = open_report();
    EXPECT_EQ(text("report_summary"),
              QStringLiteral("No scans yet. Run a scan from the Dashboard to build the report."));
    EXPECT_EQ(text("report_flagged_empty"), QStringLiteral("No threats or files that need review."));
    EXPECT_EQ(text("report_scans_empty"), QStringLiteral("Scan history is empty."));
    EXPECT_EQ(text("report_events_empty"),
              QStringLiteral("No real-time, USB, ransomware, or quarantine activity yet."));
    // With nothing flagged, the table and its quarantine button are not built, and the page holds
    // no flagged view.
    EXPECT_EQ(find<ReportTable>("report_flagged_table"), nullptr);
    EXPECT_EQ(find<QPushButton>("report_quarantine"), nullptr);
    EXPECT_FALSE(w.reports_page().report_flagged_view);
    EXPECT_EQ(text("report_figure_threats"), QStringLiteral("0"));
    // The threats figure is green at zero, whereas in the English test a threat count of 1 is red.
    EXPECT_EQ(find("report_figure_threats")->styleSheet(), QStringLiteral("color: %1;").arg(C_TEXT::green));
}

TEST_F(ReportPageTest, ATargetNameWithMarkupShowsAsWritten) {
    ReportHistory history;
    history.scans.push_back(
        scan_entry("2025-01-31 14:05:09", "/media/u/" + utf8(MARKUP_NAME), 3, "Completed"));
    save_report_history(history);
    open_report();
    ASSERT_TRUE(text("report_summary").contains(MARKUP_NAME));
    EXPECT_TRUE(shown_as_written(find("report_summary")));
}

TEST_F(ReportPageTest, TablesShowSixRowsAndScrollToTheRest) {
    // For 10 scans: visible is min(10, 6) = 6, the viewport is 6 × 38 = 228 px and the scroll
    // maximum is 10 − 6 = 4. For 2 scans: the viewport is 76 px and the maximum is 0.
    for (int count : {10, 2}) {
        ReportHistory history;
        for (int i = 0; i < count; ++i) {
            history.scans.push_back(
                scan_entry("2025-01-31 14:05:0" + std::to_string(i % 10), "/t", i, "Completed"));
        }
        save_report_history(history);
        VelmoraSecure& w = open_report();
        ReportTable* scans = table("report_scans_table");
        ASSERT_NE(scans, nullptr);
        const int visible = std::min(count, 6);
        ASSERT_TRUE(qt_wait_until([&] {
            // The layout is fitted again on every try until the viewport reaches its height.
            w.fit_page();
            return scans->viewport()->height() == visible * 38;
        })) << count
            << ": " << scans->viewport()->height();
        EXPECT_EQ(scans->verticalScrollBar()->maximum(), count - visible) << count;
    }
}

TEST_F(ReportPageTest, QuarantineOffersTheSelectedFilesThatStillExist) {
    store_history();
    VelmoraSecure& w = open_report();
    // Nothing selected.
    w.reports_page().quarantine_from_report();
    ASSERT_EQ(script->calls.size(), 1u);
    EXPECT_EQ(script->calls[0].kind, "info");
    EXPECT_EQ(script->calls[0].title, QStringLiteral("Reports"));
    EXPECT_EQ(script->calls[0].text, QStringLiteral("Select a file in the table first."));

    // Only the moved file: no dialog at all, the page is built again.
    QPointer<ReportTable> before = table("report_flagged_table");
    select_rows(before, {1});
    w.reports_page().quarantine_from_report();
    // Only the moved file is selected, so there is nothing to offer and no dialog is added.
    EXPECT_EQ(script->calls.size(), 1u);
    // The rebuilt page's old widgets are removed through deferred deletion, so those events are
    // processed before checking the pointer.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(before);

    // Both rows, through the button: only the present file is offered, with its digest.
    select_rows(table("report_flagged_table"), {1, 0});
    script->answers.push_back(true);
    find<QPushButton>("report_quarantine")->click();
    // Three calls in order: the earlier info, the question, and the info confirming the move.
    ASSERT_TRUE(qt_wait_until([&] { return script->calls.size() == 3; }));
    EXPECT_EQ(script->calls[1].kind, "question");
    EXPECT_EQ(script->calls[1].title, QStringLiteral("Reports"));
    EXPECT_EQ(script->calls[1].text,
              QStringLiteral("1 suspicious file(s) found:\n\n• %1\n\nMove them to quarantine?")
                  .arg(qpath(present_)));
    EXPECT_EQ(script->calls[2].text, QStringLiteral("1 file(s) moved to quarantine."));
    EXPECT_FALSE(fs::exists(present_));
    QuarantineIndex index = load_quarantine_index();
    ASSERT_EQ(index.size(), 1u);
    EXPECT_EQ(index[0].sha256, DIGEST);
    // Rebuilt: the state and the quarantine figure follow.
    ASSERT_TRUE(qt_wait_until([&] { return text("report_figure_quarantine") == QStringLiteral("1"); }));
    EXPECT_EQ(row(table("report_flagged_table"), 0).last(), QStringLiteral("Moved"));
}

TEST_F(ReportPageTest, ExportWritesTheWholeHistory) {
    store_history();
    VelmoraSecure& w = open_report();
    fs::create_directories(root_ / "out");
    // The chosen name has no extension.
    script->paths.push_back(qpath(root_ / "out/laporan"));
    w.reports_page().export_report();

    auto saves = script->of("save");
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].title, QStringLiteral("Export report"));
    EXPECT_EQ(saves[0].filters, QStringLiteral("CSV (Excel) (*.csv)"));
    // The suggested name lies in the home folder and ends in a date and time stamp of 8 and 4
    // digits.
    EXPECT_TRUE(saves[0].text.startsWith(qpath(home()) + QLatin1Char('/')));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("/velmora-Secure-Report-\\d{8}-\\d{4}\\.csv$"))
                    .match(saves[0].text)
                    .hasMatch())
        << utf8(saves[0].text);

    // The default extension is added to a name without one.
    const fs::path written = root_ / "out/laporan.csv";
    auto infos = script->of("info");
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].title, QStringLiteral("Reports"));
    EXPECT_EQ(infos[0].text, QStringLiteral("Report saved:\n") + qpath(written));
    std::string csv = read_file(written);
    // The file must begin with these fixed bytes and title, followed by the generation stamp.
    const std::string head = "\xEF\xBB\xBFVelmora Secure - Laporan keamanan,";
    ASSERT_EQ(csv.substr(0, head.size()), head);
    // The stamp is cut out up to the first CRLF, so the whole file can be compared with report_csv
    // built from the same history and that same stamp.
    std::string generated = csv.substr(head.size(), csv.find("\r\n") - head.size());
    EXPECT_EQ(csv, report_csv(load_report_history(), generated));
}

TEST_F(ReportPageTest, ExportRefusals) {
    VelmoraSecure& w = open_report();
    // Nothing stored: nothing to ask.
    w.reports_page().export_report();
    ASSERT_EQ(script->calls.size(), 1u);
    EXPECT_EQ(script->calls[0].text, QStringLiteral("There is no data to export yet."));

    // Cancelled: nothing written, nothing said.
    record_security_event(EVENT_USB, "Drive USB /media/stick terhubung");
    w.reports_page().export_report();
    EXPECT_EQ(script->calls.size(), 2u);

    // A folder that does not exist.
    script->paths.push_back(qpath(root_ / "missing/report.csv"));
    w.reports_page().export_report();
    auto errors = script->of("error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].title, QStringLiteral("Reports"));
    EXPECT_TRUE(errors[0].text.startsWith(QStringLiteral("Could not save the report:\n")))
        << utf8(errors[0].text);
    EXPECT_GT(errors[0].text.size(), QStringLiteral("Could not save the report:\n").size());
}

TEST_F(ReportPageTest, ClearingEmptiesTheHistoryButNotTheQuarantine) {
    store_history();
    quarantine_file(root_.write("q/held.exe", "x"));
    VelmoraSecure& w = open_report();
    // The dashboard figures come from the stored history, and clearing it must reset them as well.
    ASSERT_EQ(w.dashboard().stat_labels["files"]->text(), QStringLiteral("321"));

    w.reports_page().clear_report_history();  // answered "No"
    ASSERT_EQ(script->calls.size(), 1u);
    EXPECT_EQ(script->calls[0].title, QStringLiteral("Reports"));
    EXPECT_EQ(script->calls[0].text,
              QStringLiteral("Delete the whole history of scans and protection activity?\nFiles in "
                             "quarantine are not deleted."));
    EXPECT_EQ(load_report_history().scans.size(), 2u);

    script->answers.push_back(true);
    // With a yes queued, the confirmation passes through the button and the history is emptied.
    find<QPushButton>("report_clear")->click();
    ASSERT_TRUE(qt_wait_until([&] { return script->calls.size() == 2; }));
    ReportHistory history = load_report_history();
    EXPECT_TRUE(history.scans.empty());
    EXPECT_TRUE(history.events.empty());
    EXPECT_EQ(w.dashboard().stat_labels["threats"]->text(), QStringLiteral("0"));
    EXPECT_EQ(w.dashboard().stat_labels["threats"]->styleSheet(),
              QStringLiteral("color: %1;").arg(C_TEXT::green));
    EXPECT_EQ(w.dashboard().stat_labels["files"]->text(), QStringLiteral("0"));
    EXPECT_EQ(w.dashboard().stat_labels["files"]->styleSheet(),
              QStringLiteral("color: %1;").arg(C_TEXT::blue));
    EXPECT_EQ(w.dashboard().stat_labels["last"]->text(), QStringLiteral("Not scanned yet"));  // English here
    EXPECT_EQ(w.dashboard().stat_labels["last"]->styleSheet(), QStringLiteral("color: %1;").arg(C::muted));
    ASSERT_TRUE(qt_wait_until([&] { return find("report_scans_empty") != nullptr; }));
    EXPECT_NE(find("report_events_empty"), nullptr);
    // The quarantine figure still counts the index, because clearing the history leaves
    // quarantined files where they are.
    EXPECT_EQ(text("report_figure_quarantine"), QStringLiteral("1"));
    EXPECT_EQ(load_quarantine_index().size(), 1u);
}

TEST_F(ReportPageTest, AScanThatEndsWhileShownRebuildsThePage) {
    root_.write("target/a.txt", "one");
    open_report();
    // The scan finishes while the reports page is shown, and the page rebuilds with the new scan
    // as its newest row.
    scan_and_wait(root_ / "target");
    ASSERT_TRUE(qt_wait_until([&] { return table("report_scans_table") != nullptr; }));
    // The scan target is stored in canonical form.
    EXPECT_EQ(row(table("report_scans_table"), 0).first(), qpath(fs::canonical(root_ / "target")));
    EXPECT_EQ(text("report_figure_files"), QStringLiteral("1"));
}

}  // namespace
}  // namespace velmora::test
