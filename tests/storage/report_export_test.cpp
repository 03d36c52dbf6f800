// The CSV export: cells, sections and their order, read back by Python's csv module the way a
// spreadsheet import reads them.

#include "storage/report_export.h"

#include <gtest/gtest.h>

#include "platform/process.h"
#include "support/scan_entry.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

struct CellCase {
    const char* text;
    const char* cell;
};

// Each pair is an input and the exact cell it must produce. Text that starts with =, +, -, @, a
// tab or a carriage return gets an apostrophe in front. The result is then quoted, with inner
// quotes doubled, when it holds a comma, quote, carriage return or line feed. The apostrophe goes
// in before quoting, so =a,b comes out as a quoted cell with the apostrophe inside the quotes.
const CellCase CELL_CASES[] = {
    {"plain", "plain"},
    {"", ""},
    {"/home/u/a=b.txt", "/home/u/a=b.txt"},  // only a leading sign starts a formula
    {"=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
    {"+1", "'+1"},
    {"-2+3", "'-2+3"},
    {"@SUM(A1)", "'@SUM(A1)"},
    {"\t=1", "'\t=1"},
    {"\r=1", "\"'\r=1\""},
    {"a,b", "\"a,b\""},
    {"say \"hi\"", "\"say \"\"hi\"\"\""},
    {"two\nlines", "\"two\nlines\""},
    {"=a,b", "\"'=a,b\""},
};

TEST(CsvCell, QuotesAndDisarmsFormulas) {
    for (const CellCase& c : CELL_CASES) {
        EXPECT_EQ(csv_text_cell(c.text), c.cell) << c.text;
    }
}

// csv_row joins cells as given, without quoting them again, and ends each row with CR LF. An empty
// row is just CR LF.
TEST(CsvCell, RowsAreJoinedByCommasAndEndWithCrLf) {
    EXPECT_EQ(csv_row({"a", "\"b,c\"", "3"}), "a,\"b,c\",3\r\n");
    EXPECT_EQ(csv_row({}), "\r\n");
}

// Rows as expected back from the parser; an empty row is an empty list.
using Rows = std::vector<std::vector<std::string>>;

// A fixed generation time keeps the report's title row predictable.
const char* const GENERATED = "2025-02-01 09:30:00";

// The rows every report starts with: the title with the generation time, a blank row, the scan
// section title and its column names.
Rows expected_head() {
    return {{"Velmora Secure - Laporan keamanan", GENERATED},
            {},
            {"Riwayat pemindaian"},
            {"Waktu", "Lokasi", "File", "Ancaman", "Tinjau", "Hasil", "Durasi (detik)"}};
}

#ifndef _WIN32
// Runs /usr/bin/python3, so this part is built only off Windows.
class CsvReadBack : public ::testing::Test {
  protected:
    // The file as Python's csv module reads it, with the byte-order mark taken as UTF-8's.
    Rows read_back(const std::string& csv) {
        fs::path file = dir_.write("report.csv", csv);
        ProcessOptions options;
        // strict=True makes the reader fail on malformed quoting, and the exit code check then
        // fails the test. newline='' passes quoted line breaks to the parser intact.
        options.argv = {"/usr/bin/python3", "-c",
                        "import csv, json, sys\n"
                        "with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
                        "    json.dump(list(csv.reader(f, strict=True)), sys.stdout)\n",
                        file.string()};
        ProcessResult result = run_process(options);
        EXPECT_EQ(result.exit_code, 0) << result.err;
        Rows rows;
        // The script prints the rows as JSON lists of strings, which are parsed back into Rows.
        for (const auto& row : Json::parse(result.out)) {
            rows.push_back(row.get<std::vector<std::string>>());
        }
        return rows;
    }

    test::TempDir dir_;
};

// Scans and events are appended oldest first, and the report lists both newest first. Flagged
// files follow their scans' order and keep their own order within a scan. Scan rows hold the time,
// target, file count, threats, reviews, result and duration.
TEST_F(CsvReadBack, SectionsInOrderNewestFirst) {
    ReportHistory history;
    history.scans.push_back(
        test::scan_entry("2025-01-30 10:00:00", "/home/u/Unduhan, lama", 120, "Completed",
                         {{"/home/u/Unduhan, lama/résumé.pdf.exe", "THREAT", std::string(64, 'a')},
                          {"/home/u/Unduhan, lama/setup.exe", "REVIEW", ""}},
                         12));
    history.scans.push_back(test::scan_entry("2025-01-31 14:05:09", "/media/usb", 7, "Stopped",
                                             {{"/media/usb/\"quoted\".exe", "THREAT", std::string(64, 'b')}},
                                             0));
    history.events.push_back(
        {"2025-01-31 14:06:00", EVENT_QUARANTINE, "/media/usb/x dipindahkan ke karantina"});
    history.events.push_back({"2025-01-31 15:00:00", EVENT_RESTORE, "Dipulihkan: /home/u/x\ndua baris"});

    std::string csv = report_csv(history, GENERATED);

    // The report begins with the byte-order mark, which read_back strips through utf-8-sig.
    ASSERT_EQ(csv.substr(0, 3), "\xEF\xBB\xBF");
    Rows expected = expected_head();
    expected.push_back({"2025-01-31 14:05:09", "/media/usb", "7", "1", "0", "Stopped", "0"});
    expected.push_back({"2025-01-30 10:00:00", "/home/u/Unduhan, lama", "120", "1", "1", "Completed", "12"});
    expected.push_back({});
    expected.push_back({"File bermasalah"});
    expected.push_back({"Waktu pemindaian", "File", "Status", "SHA-256"});
    expected.push_back({"2025-01-31 14:05:09", "/media/usb/\"quoted\".exe", "THREAT", std::string(64, 'b')});
    expected.push_back(
        {"2025-01-30 10:00:00", "/home/u/Unduhan, lama/résumé.pdf.exe", "THREAT", std::string(64, 'a')});
    expected.push_back({"2025-01-30 10:00:00", "/home/u/Unduhan, lama/setup.exe", "REVIEW", ""});
    expected.push_back({});
    expected.push_back({"Aktivitas perlindungan"});
    expected.push_back({"Waktu", "Jenis", "Detail"});
    // Event kind constants come out as words: EVENT_RESTORE as Pemulihan and EVENT_QUARANTINE as
    // Karantina. The detail keeps its line feed inside one cell.
    expected.push_back({"2025-01-31 15:00:00", "Pemulihan", "Dipulihkan: /home/u/x\ndua baris"});
    expected.push_back({"2025-01-31 14:06:00", "Karantina", "/media/usb/x dipindahkan ke karantina"});
    EXPECT_EQ(read_back(csv), expected);

    // Every record ends with CRLF; the only bare line feed is the one inside the quoted detail.
    EXPECT_EQ(csv.substr(csv.size() - 2), "\r\n");
    // Counts line feeds that are not preceded by a carriage return. The only one expected sits
    // inside the quoted two-line detail.
    std::size_t bare = 0;
    for (std::size_t i = 0; i < csv.size(); ++i) {
        if (csv[i] == '\n' && (i == 0 || csv[i - 1] != '\r')) {
            ++bare;
        }
    }
    EXPECT_EQ(bare, 1u);
}

// With no scans, both scan tables still print their titles and column rows with nothing under
// them, so the layout does not depend on the content.
TEST_F(CsvReadBack, OnlyEventsStillWritesEverySection) {
    ReportHistory history;
    history.events.push_back({"2025-01-31 14:06:00", EVENT_USB, "Drive USB /media/stick terhubung"});
    Rows expected = expected_head();
    expected.push_back({});
    expected.push_back({"File bermasalah"});
    expected.push_back({"Waktu pemindaian", "File", "Status", "SHA-256"});
    expected.push_back({});
    expected.push_back({"Aktivitas perlindungan"});
    expected.push_back({"Waktu", "Jenis", "Detail"});
    expected.push_back({"2025-01-31 14:06:00", "USB", "Drive USB /media/stick terhubung"});
    EXPECT_EQ(read_back(report_csv(history, GENERATED)), expected);
}

// Text starting with =, + or @ in targets and paths, and with - in an event kind, reads back with
// a leading apostrophe. Rows 0 to 3 are the heading. Row 4 is the scan, rows 8 and 9 are the
// flagged files and row 13 is the event, between blank, title and column rows, for 14 rows in all.
TEST_F(CsvReadBack, HostileNamesArriveAsTextWithTheirApostrophe) {
    ReportHistory history;
    history.scans.push_back(
        test::scan_entry("2025-01-31 14:05:09", "=cmd|' /C calc'!A0", 1, "Completed",
                         {{"+evil.exe", "THREAT", ""}, {"@SUM(1+1)*cmd.exe", "REVIEW", ""}}));
    history.events.push_back({"2025-01-31 14:06:00", "-2+3", "\r=1+1,\"x\""});
    Rows rows = read_back(report_csv(history, GENERATED));
    ASSERT_EQ(rows.size(), 14u);
    EXPECT_EQ(rows[4][1], "'=cmd|' /C calc'!A0");
    EXPECT_EQ(rows[8][1], "'+evil.exe");
    EXPECT_EQ(rows[9][1], "'@SUM(1+1)*cmd.exe");
    EXPECT_EQ(rows[13][0], "2025-01-31 14:06:00");
    EXPECT_EQ(rows[13][1], "'-2+3");
    // The leading carriage return counts as a formula start, so it gets the apostrophe. Quoting
    // keeps the CR, comma and quotes in one cell.
    EXPECT_EQ(rows[13][2], "'\r=1+1,\"x\"");
}
#endif

// export_report_csv writes the same text, byte-order mark included, to a file. A missing parent
// folder is thrown as filesystem_error and is not created.
TEST(CsvExport, WritesTheFileOrThrows) {
    test::TempDir dir;
    ReportHistory history;
    history.events.push_back({"2025-01-31 14:06:00", EVENT_USB, "Drive USB E:\\ terhubung"});
    export_report_csv(dir / "out.csv", history);
    std::string written = test::read_file(dir / "out.csv");
    EXPECT_EQ(written.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_NE(written.find("Drive USB E:\\ terhubung\r\n"), std::string::npos);
    EXPECT_THROW(export_report_csv(dir / "missing" / "out.csv", history), fs::filesystem_error);
}

}  // namespace
}  // namespace velmora
