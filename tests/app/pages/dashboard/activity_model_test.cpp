// The activity table's rows: every value comes back as it was given, across the storage's blocks
// and after a clear; the table shows texts, tags and colours of result and error rows.

#include <gtest/gtest.h>

#include <QBrush>
#include <QSignalSpy>

#include "app/pages/dashboard/activity_model.h"
#include "app/pages/dashboard/scan_rows.h"
#include "app/ui/text_convert.h"
#include "app/ui/theme.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

// A well-formed digest of 64 lower-case hexadecimal digits. The cases below change its case,
// length and alphabet to show that a row stores a digest exactly as given and does not check it.
const std::string HEX = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// One row to add and the values it must give back. For an error row, verdict carries the error
// text, so expect_row compares it with error() and not with verdict().
struct RowCase {
    const char* name;
    fs::path path;
    bool error;
    std::string verdict;  // for an error row: the error text
    std::string digest;
    // The kind ScanRows should report for this row. It depends only on the verdict word or the
    // error flag, not on the digest: "UNKNOWN" gives other_verdict, and an error gives error
    // whatever its text.
    RowKind kind;
};

// Paths a scan meets: plain, non-ASCII, names that are not text at all, and digests in forms the
// scanner never sends but a row must still give back unchanged.
std::vector<RowCase> row_cases() {
    // Windows paths hold wide characters, so the not-text case there is an unpaired surrogate
    // (0xD800). Elsewhere paths are bytes, so the case is bytes that are not valid UTF-8. The
    // clear test adds these cases in reverse order, so each one must also survive being added at a
    // different index.
    std::vector<RowCase> cases = {
        {"plain", "/home/user/a.txt", false, "SAFE", HEX, RowKind::safe},
        {"non-ASCII", fs::path(u8"/home/user/Dokumen/laporan ü 日本.pdf"), false, "THREAT", HEX,
         RowKind::threat},
        {"upper-case digest", "/b", false, "REVIEW",
         "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855", RowKind::review},
        {"short digest", "/c", false, "SAFE", "1", RowKind::safe},
        {"63 digits", "/d", false, "SAFE", HEX.substr(1), RowKind::safe},
        {"65 digits", "/e", false, "SAFE", HEX + "0", RowKind::safe},
        {"not hexadecimal", "/f", false, "SAFE", HEX.substr(0, 63) + "g", RowKind::safe},
        {"no digest", "/g", false, "THREAT", "", RowKind::threat},
        {"other verdict word", "/h", false, "UNKNOWN", HEX, RowKind::other_verdict},
        {"error", fs::path(u8"/home/user/ü/broken"), true, "Input/output error", "", RowKind::error},
        {"error without text", "/i", true, "", "", RowKind::error},
        {"empty path", "", false, "SAFE", HEX, RowKind::safe},
#ifdef _WIN32
        {"lone surrogate", fs::path(std::wstring(L"C:\\u\\a") + wchar_t(0xD800) + L".txt"), false, "SAFE",
         HEX, RowKind::safe},
#else
        {"bytes that are not UTF-8", fs::path(std::string("/home/user/bad-\xff\xfe.txt")), false, "THREAT",
         HEX, RowKind::threat},
#endif
    };
    return cases;
}

// Error cases go to add_error, which takes no digest, so ScanRows must report an empty digest for
// them on its own.
void add(ScanRows& rows, const RowCase& row) {
    if (row.error) {
        rows.add_error(row.path, row.verdict);
    } else {
        rows.add_result(row.path, row.verdict, row.digest);
    }
}

// Native forms are compared, so a path whose bytes or wide characters are not text is checked
// exactly and not through a conversion that could hide a change. An error row must read "ERROR" as
// its verdict and give its text back from error(). A result row must have an empty error text.
void expect_row(const ScanRows& rows, std::size_t index, const RowCase& row) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(rows.path(index).native(), row.path.native());
    EXPECT_EQ(rows.kind(index), row.kind);
    EXPECT_EQ(rows.is_error(index), row.error);
    if (row.error) {
        EXPECT_EQ(rows.verdict(index), "ERROR");
        EXPECT_EQ(rows.error(index), row.verdict);
        EXPECT_EQ(rows.digest(index), "");
    } else {
        EXPECT_EQ(rows.verdict(index), row.verdict);
        EXPECT_EQ(rows.digest(index), row.digest);
        EXPECT_EQ(rows.error(index), "");
    }
}

// Mixes error and result rows in one store, so index i must give back the i-th row added, whatever
// its kind.
TEST(ScanRows, GiveBackEveryValueAsItCame) {
    ScanRows rows;
    const auto cases = row_cases();
    for (const RowCase& row : cases) {
        add(rows, row);
    }
    ASSERT_EQ(rows.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        expect_row(rows, i, cases[i]);
    }
}

// Enough rows for several blocks of rows and of text, and one text longer than a block.
TEST(ScanRows, ManyRowsAndALongTextKeepTheirValues) {
    // row_for gives the same row for the same index, so the check loop can rebuild each expected
    // row instead of keeping all 30000.
    auto row_for = [](std::size_t i) {
        char digest[65];
        // The 65-byte buffer holds 64 zero-padded hexadecimal digits and the terminator.
        // Multiplying by a non-zero constant keeps the digests distinct for these indices.
        std::snprintf(digest, sizeof digest, "%064zx", i * 2654435761u);
        // Every 101st index, including 0, is an error whose text carries its index. Of the other
        // indices, every 7th is THREAT. The error test comes first, so 707 (7 × 101) is an error,
        // not a threat.
        bool error = i % 101 == 0;
        std::string text = error ? "error " + std::to_string(i) : i % 7 == 0 ? "THREAT" : "SAFE";
        return RowCase{"",
                       "/home/user/folder-" + std::to_string(i / 50) + "/file-" + std::to_string(i),
                       error,
                       text,
                       error ? "" : digest,
                       error        ? RowKind::error
                       : i % 7 == 0 ? RowKind::threat
                                    : RowKind::safe};
    };
    constexpr std::size_t count = 30000;
    constexpr std::size_t long_row = 12345;
    // 3u << 20 is 3 MiB of 'x': one error text longer than a whole block of text storage.
    const RowCase long_error{"long error", "/long", true, std::string(3u << 20, 'x'), "", RowKind::error};
    ScanRows rows;
    for (std::size_t i = 0; i < count; ++i) {
        add(rows, i == long_row ? long_error : row_for(i));
    }
    ASSERT_EQ(rows.size(), count);
    for (std::size_t i = 0; i < count; ++i) {
        if (i == long_row) {
            expect_row(rows, i, long_error);
            continue;
        }
        RowCase row = row_for(i);
        EXPECT_EQ(rows.path(i), row.path) << i;
        EXPECT_EQ(rows.digest(i), row.digest) << i;
        // The stored string is the error text for an error row and the verdict for any other row,
        // so the matching accessor is compared.
        EXPECT_EQ(row.error ? rows.error(i) : rows.verdict(i), row.verdict) << i;
        // Stops at the first failing row instead of reporting thousands of failures.
        if (testing::Test::HasFailure()) {
            return;  // one broken row is enough to see
        }
    }
}

TEST(ScanRows, ClearedRowsAreGoneAndNewOnesStartAfresh) {
    ScanRows rows;
    const auto cases = row_cases();
    for (const RowCase& row : cases) {
        add(rows, row);
    }
    rows.clear();
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(rows.size(), 0u);
    // Adds the cases in reverse after the clear, so row i must equal case size-1-i. A row left
    // over from before the clear, or an index that did not restart at 0, would show up as a
    // mismatch.
    for (std::size_t i = cases.size(); i-- > 0;) {
        add(rows, cases[i]);
    }
    ASSERT_EQ(rows.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        expect_row(rows, i, cases[cases.size() - 1 - i]);
    }
}

// Reads a cell's value for the given role as text. The tests use the display and tool tip roles.
QString cell(const ActivityModel& model, int row, int column, int role = Qt::DisplayRole) {
    return model.data(model.index(row, column), role).toString();
}

// Reads column 1, the status column. When no foreground is set the variant is invalid and the
// result is an invalid QColor, which equals the QColor() expected for uncoloured rows.
QColor text_colour(const ActivityModel& model, int row) {
    QVariant brush = model.data(model.index(row, 1), Qt::ForegroundRole);
    return brush.isValid() ? brush.value<QBrush>().color() : QColor();
}

// Result rows show the verdict and the digest's first 16 characters with an ellipsis, error rows
// ERROR and the error text; tags, colours and stripes follow.
TEST(ActivityModel, ShowsTheTextsTagsAndColoursOfEachRow) {
    const fs::path non_ascii(u8"/home/user/Dokumen/laporan ü 日本.pdf");
    ActivityModel model;
    model.stage_result("/home/user/a.txt", "SAFE", HEX);
    model.stage_result(non_ascii, "THREAT", HEX);
    model.stage_error("/home/user/broken", "Input/output error");
    model.stage_result("/c", "REVIEW", "1");
    model.stage_result("/d", "UNKNOWN", HEX);
    // Staged rows reach the table only at flush, so all five appear together.
    model.flush();
    ASSERT_EQ(model.rowCount(), 5);

    // The first 16 digits of HEX followed by an ellipsis. A shorter digest is shown whole with the
    // ellipsis, as "1…" is below.
    const QString shown_digest = QStringLiteral("e3b0c44298fc1c14…");
    struct Expected {
        QString file, status, hash;
        QStringList tags;
        QColor colour;
    };
    // Tags are the verdict word then the stripe parity, starting with "even" at row 0. The error
    // row has no verdict tag and no colour. UNKNOWN gets its tag but no colour.
    const Expected expected[] = {
        {QStringLiteral("/home/user/a.txt"),
         QStringLiteral("SAFE"),
         shown_digest,
         {"SAFE", "even"},
         QColor(C_TEXT::green)},
        {QStringLiteral("/home/user/Dokumen/laporan ü 日本.pdf"),
         QStringLiteral("THREAT"),
         shown_digest,
         {"THREAT", "odd"},
         QColor(C_TEXT::red)},
        {QStringLiteral("/home/user/broken"),
         QStringLiteral("ERROR"),
         QStringLiteral("Input/output error"),
         {"even"},
         QColor()},
        {QStringLiteral("/c"),
         QStringLiteral("REVIEW"),
         QStringLiteral("1…"),
         {"REVIEW", "odd"},
         QColor(C_TEXT::amber)},
        {QStringLiteral("/d"), QStringLiteral("UNKNOWN"), shown_digest, {"UNKNOWN", "even"}, QColor()},
    };
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cell(model, i, 0), expected[i].file);
        EXPECT_EQ(cell(model, i, 1), expected[i].status);
        EXPECT_EQ(cell(model, i, 2), expected[i].hash);
        ActivityRow row = model.row(i);
        EXPECT_EQ(row.file, expected[i].file);
        EXPECT_EQ(row.status, expected[i].status);
        EXPECT_EQ(row.hash, expected[i].hash);
        EXPECT_EQ(model.tags(i), expected[i].tags);
        EXPECT_EQ(text_colour(model, i), expected[i].colour);
        QVariant background = model.data(model.index(i, 0), Qt::BackgroundRole);
        // Odd rows carry ODD_ROW_BACKGROUND. Even rows return no background value at all, which
        // also compares as QColor().
        EXPECT_EQ(background.isValid() ? background.value<QBrush>().color() : QColor(),
                  i % 2 == 1 ? QColor(ODD_ROW_BACKGROUND) : QColor());
    }
    EXPECT_EQ(cell(model, 1, 0), qpath(non_ascii));
    // The tool tip wraps the path in a paragraph with white-space:pre, so the name is not wrapped.
    EXPECT_EQ(cell(model, 1, 0, Qt::ToolTipRole),
              QStringLiteral("<p style='white-space:pre'>/home/user/Dokumen/laporan ü 日本.pdf</p>"));
}

TEST(ActivityModel, StagedRowsWaitForOneInsertion) {
    ActivityModel model;
    // Each recorded rowsInserted holds its arguments in order: parent, first row, last row.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.stage_result("/a", "SAFE", HEX);
    model.flush();
    model.stage_result("/b", "SAFE", HEX);
    model.stage_error("/c", "gone");
    // Waiting rows are part of the scan but not of the table yet.
    EXPECT_EQ(model.rowCount(), 1);
    // rows() already includes the two staged rows, while rowCount() and index() do not.
    EXPECT_EQ(model.rows().size(), 3u);
    EXPECT_FALSE(model.index(1, 0).isValid());
    model.flush();
    // A flush with nothing staged emits nothing, so exactly two insertions are expected.
    model.flush();  // nothing new: no insertion
    ASSERT_EQ(inserted.count(), 2);
    // Both staged rows arrive in one insertion covering rows 1 to 2.
    EXPECT_EQ(inserted[1][1].toInt(), 1);
    EXPECT_EQ(inserted[1][2].toInt(), 2);
    EXPECT_EQ(model.rowCount(), 3);
    // Column 2 of an error row shows the error text instead of a digest.
    EXPECT_EQ(cell(model, 2, 2), QStringLiteral("gone"));
}

TEST(ActivityModel, ClearThenRefillShowsOnlyTheNewRows) {
    ActivityModel model;
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.stage_result("/old/a", "THREAT", HEX);
    model.stage_result("/old/b", "SAFE", HEX);
    model.flush();
    model.stage_result("/old/waiting", "SAFE", HEX);
    // Clearing a table that shows rows emits one reset and also drops the row still waiting to be
    // flushed.
    model.clear();
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(model.rows().empty());

    // Rows only staged when the table is cleared go too, without a reset of an empty table.
    model.stage_result("/old/staged", "SAFE", HEX);
    model.clear();
    // Still 1: the table showed no rows, so this clear emitted no reset.
    EXPECT_EQ(reset.count(), 1);
    // The staged row dropped by the clear must not come back here.
    model.flush();
    EXPECT_EQ(model.rowCount(), 0);

    model.stage_error("/new/x", "Permission denied");
    model.stage_result("/new/y", "REVIEW", HEX);
    model.flush();
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(cell(model, 0, 0), QStringLiteral("/new/x"));
    EXPECT_EQ(cell(model, 0, 2), QStringLiteral("Permission denied"));
    EXPECT_EQ(model.tags(0), QStringList{"even"});
    EXPECT_EQ(cell(model, 1, 0), QStringLiteral("/new/y"));
    EXPECT_EQ(model.tags(1), (QStringList{"REVIEW", "odd"}));
    // rows() keeps the full digest, while column 2 shows it shortened.
    EXPECT_EQ(model.rows().digest(1), HEX);
}

}  // namespace
}  // namespace velmora::test
