// The quarantine dialogs: the offer after a scan, its answers and failures, restore and opening the
// folder.

#include <set>

#include "app/ui/text_convert.h"
#include "common/path_text.h"
#include "storage/quarantine.h"
#include "storage/report_history.h"
#include "storage/storage_init.h"
#include "support/stand_in.h"
#include "window_fixture.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

class QuarantineDialogsTest : public WindowTest {
  protected:
    // Ten known threats in one folder, named t00.txt ... t09.txt.
    std::vector<fs::path> ten_threats() {
        // The %02d format gives t00 to t09, so the names sort in the order they were made.
        std::vector<fs::path> files;
        for (int i = 0; i < 10; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "t%02d.txt", i);
            files.push_back(root_.write(fs::path("target") / name, "threat " + std::to_string(i)));
        }
        // Marking them lets the scan report all ten as threats.
        mark_as_threats(files);
        return files;
    }

    std::vector<SecurityEvent> quarantine_events() {
        std::vector<SecurityEvent> out;
        // Only quarantine events are kept, which leaves out whatever other events the scan itself
        // records.
        for (const auto& event : load_report_history().events) {
            if (event.kind == EVENT_QUARANTINE) {
                out.push_back(event);
            }
        }
        return out;
    }
};

TEST_F(QuarantineDialogsTest, TenThreatsListEightPathsAndTheRestAsACount) {
    auto files = ten_threats();
    scan_and_wait(root_ / "target");
    // The offer comes after the scan has finished, so the test waits until the question has been
    // asked.
    ASSERT_TRUE(qt_wait_until([&] { return !script->of("question").empty(); }));
    DialogCall question = script->of("question")[0];
    EXPECT_EQ(question.title, QStringLiteral("Scan results"));
    QStringList lines = question.text.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 13);
    EXPECT_EQ(lines[0], QStringLiteral("10 suspicious file(s) found:"));
    EXPECT_EQ(lines[1], QString());
    int listed = 0;
    for (int i = 2; i < 10; ++i) {
        EXPECT_TRUE(lines[i].startsWith(QStringLiteral("• "))) << utf8(lines[i]);
        ++listed;
    }
    EXPECT_EQ(listed, 8);
    EXPECT_EQ(lines[10], QStringLiteral("… and 2 more"));
    EXPECT_EQ(lines[11], QString());
    EXPECT_EQ(lines[12], QStringLiteral("Move them to quarantine?"));

    // Answered "No": nothing moved, nothing recorded, no further message.
    for (const auto& file : files) {
        EXPECT_TRUE(fs::exists(file));
    }
    EXPECT_TRUE(quarantine_events().empty());
    EXPECT_TRUE(load_quarantine_index().empty());
    // The question is the only dialog shown.
    EXPECT_EQ(script->calls.size(), 1u);
}

TEST_F(QuarantineDialogsTest, YesMovesEveryFileAndRecordsEach) {
    auto files = ten_threats();
    // The queued answer makes the question return yes.
    script->answers.push_back(true);
    scan_and_wait(root_ / "target");
    ASSERT_TRUE(qt_wait_until([&] { return !script->of("info").empty(); }));
    DialogCall done = script->of("info")[0];
    EXPECT_EQ(done.title, QStringLiteral("Scan results"));
    EXPECT_EQ(done.text, QStringLiteral("10 file(s) moved to quarantine."));
    for (const auto& file : files) {
        EXPECT_FALSE(fs::exists(file));
    }
    auto recorded = quarantine_events();
    ASSERT_EQ(recorded.size(), 10u);
    std::set<std::string> details;
    for (const auto& event : recorded) {
        details.insert(event.detail);
    }
    // The detail is built from the canonical path of the target folder followed by the fixed
    // suffix shown; exactly one detail matches t03.txt.
    EXPECT_EQ(details.count(path_to_text(fs::canonical(root_ / "target") / "t03.txt") +
                            " dipindahkan ke karantina (Scan results)"),
              1u);
    // Ten distinct details mean one event per file, none repeated.
    EXPECT_EQ(details.size(), 10u);
    QuarantineIndex index = load_quarantine_index();
    ASSERT_EQ(index.size(), 10u);
    // Each index entry stores the file's SHA-256 as 64 hex characters.
    EXPECT_EQ(index[0].sha256.size(), 64u);
}

TEST_F(QuarantineDialogsTest, OnlyFilesThatStillExistAreOffered) {
    auto kept = root_.write("a.exe", "x");
    // gone.exe is never written: an offer holding only missing files shows no dialog at all.
    window().offer_quarantine({{root_ / "gone.exe", ""}}, QStringLiteral("Laporan"));
    EXPECT_TRUE(script->calls.empty());
    // Only the file that exists is listed, and the count shows 1.
    window().offer_quarantine({{root_ / "gone.exe", ""}, {kept, ""}}, QStringLiteral("Laporan"));
    ASSERT_EQ(script->calls.size(), 1u);
    EXPECT_EQ(
        script->calls[0].text,
        QStringLiteral("1 suspicious file(s) found:\n\n• %1\n\nMove them to quarantine?").arg(qpath(kept)));
}

TEST_F(QuarantineDialogsTest, FailedMovesAreListedUpToFive) {
    std::vector<QuarantineItem> items;
    for (int i = 0; i < 7; ++i) {
        items.emplace_back(root_.write("f" + std::to_string(i) + ".exe", "x"), "");
    }
    // A file where the quarantine folder should be: no move can succeed.
    fs::create_directories(paths().DATA_DIR);
    // With a plain file where the quarantine folder belongs, every move fails.
    write_file(paths().QUARANTINE, "not a folder");
    script->answers.push_back(true);
    window().offer_quarantine(items, QStringLiteral("Laporan"));
    auto warnings = script->of("warning");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].title, QStringLiteral("Laporan"));
    QStringList lines = warnings[0].text.split(QLatin1Char('\n'));
    // Eight lines: the count, a blank line, "Could not move:" and five failures, f0 to f4; f5 and
    // f6 are not listed.
    ASSERT_EQ(lines.size(), 8);
    EXPECT_EQ(lines[0], QStringLiteral("0 file(s) moved to quarantine."));
    EXPECT_EQ(lines[2], QStringLiteral("Could not move:"));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("f0.exe: "))) << utf8(lines[3]);
    // Each failure line starts with the file name followed by ": ".
    EXPECT_TRUE(lines[7].startsWith(QStringLiteral("f4.exe: ")));
    EXPECT_TRUE(quarantine_events().empty());
    // A failed move leaves the file where it was.
    EXPECT_TRUE(fs::exists(items[0].first));
}

TEST_F(QuarantineDialogsTest, RestoreWithoutIndexEntryProposesTheNameAfterTheFirstUnderscore) {
    init_storage();
    // This file has no index entry, so the proposed name comes from the stored name itself: the
    // part before the first underscore and the .quarantined ending are dropped, leaving a_b.txt.
    fs::path stored = paths().QUARANTINE / "20250131-140509_a_b.txt.quarantined";
    write_file(stored, "content");
    fs::path destination = root_ / "restored" / "a_b.txt";
    fs::create_directories(destination.parent_path());
    // The scripted file dialogs answer in order: first the quarantined file to open, then the
    // place to save it.
    script->paths = {qpath(stored), qpath(destination)};

    window().protect_page().restore_quarantined_file();

    auto opened = script->of("open");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].title, QStringLiteral("Select quarantined file"));
    // The open dialog starts in the quarantine folder and filters on the .quarantined ending.
    EXPECT_EQ(opened[0].text, qpath(paths().QUARANTINE));
    EXPECT_TRUE(opened[0].filters.contains(QStringLiteral("*.quarantined")));
    auto saved = script->of("save");
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].title, QStringLiteral("Restore file as"));
    EXPECT_EQ(saved[0].text, qpath(home() / "a_b.txt"));  // no folder known: the home folder

    EXPECT_EQ(read_file(destination), "content");
    // Restore moves the file, so the quarantined copy is gone afterwards.
    EXPECT_FALSE(fs::exists(stored));
    auto info = script->of("info");
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(info[0].title, QStringLiteral("Ransomware recovery"));
    EXPECT_EQ(info[0].text, QStringLiteral("File restored successfully. Scan it before opening."));
    auto events = load_report_history().events;
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, "Pemulihan");
    // Exactly one event is recorded, naming the destination the user chose.
    EXPECT_EQ(events[0].detail, path_to_text(destination) + " dipulihkan dari karantina");
}

TEST_F(QuarantineDialogsTest, RestoreProposesTheOriginalPlaceAndDropsTheEntry) {
    auto original = root_.write("docs/letter.txt", "words");
    // quarantine_file records the original path in the index, so restore can propose that path.
    fs::path stored = quarantine_file(original, "");
    ASSERT_EQ(load_quarantine_index().size(), 1u);
    script->paths = {qpath(stored), qpath(original)};
    window().protect_page().restore_quarantined_file();
    EXPECT_EQ(script->of("save")[0].text, qpath(original));
    EXPECT_EQ(read_file(original), "words");
    // A successful restore removes the file's index entry.
    EXPECT_TRUE(load_quarantine_index().empty());
}

TEST_F(QuarantineDialogsTest, CancelledRestoreChangesNothing) {
    auto original = root_.write("docs/letter.txt", "words");
    fs::path stored = quarantine_file(original, "");
    // An empty path stands for the cancelled save dialog; the restore then stops and touches
    // nothing.
    script->paths = {qpath(stored), QString()};  // file chosen, destination cancelled
    window().protect_page().restore_quarantined_file();
    EXPECT_TRUE(fs::exists(stored));
    EXPECT_EQ(load_quarantine_index().size(), 1u);
    EXPECT_TRUE(script->of("info").empty());
    EXPECT_TRUE(load_report_history().events.empty());
}

TEST_F(QuarantineDialogsTest, FailedRestoreKeepsTheFileAndShowsTheError) {
    auto original = root_.write("docs/letter.txt", "words");
    fs::path stored = quarantine_file(original, "");
    // The destination lies in a folder that does not exist, so the restore fails.
    script->paths = {qpath(stored), qpath(root_ / "missing-folder" / "letter.txt")};
    window().protect_page().restore_quarantined_file();
    auto errors = script->of("error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].title, QStringLiteral("Recovery failed"));
    EXPECT_TRUE(fs::exists(stored));
    // On failure the file and its index entry both stay.
    EXPECT_EQ(load_quarantine_index().size(), 1u);
}

TEST_F(QuarantineDialogsTest, OpenQuarantineWithoutOpenerShowsThePath) {
    fs::create_directories(root_ / "empty-path");
    // With PATH pointing at an empty folder no opener can be found, so the folder's path is shown
    // in a message and the folder is still created.
    ScopedEnv path("PATH", path_to_text(root_ / "empty-path"));
    window().protect_page().open_quarantine();
    auto info = script->of("info");
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(info[0].title, QStringLiteral("Quarantine"));
    EXPECT_EQ(info[0].text, qpath(paths().QUARANTINE));
    EXPECT_TRUE(fs::is_directory(paths().QUARANTINE));
}

TEST_F(QuarantineDialogsTest, OpenQuarantineStartsTheOpenerWithTheFolder) {
    StandInPath stand_ins(root_ / "bin");
    fs::path record = root_ / "opened.txt";
    // The script writes its first argument to a temporary file and renames it, so the wait below
    // never reads a half-written record.
    stand_ins.add("xdg-open", "printf '%s' \"$1\" > '" + path_to_text(record) + ".tmp' && mv '" +
                                  path_to_text(record) + ".tmp' '" + path_to_text(record) + "'");
    window().protect_page().open_quarantine();
    // The opener runs as a separate process, so the test waits for its record.
    ASSERT_TRUE(qt_wait_until([&] { return fs::exists(record); }));
    // The opener is given the absolute path of the quarantine folder.
    EXPECT_EQ(read_file(record), path_to_text(fs::absolute(paths().QUARANTINE)));
    // A started opener means no message is shown.
    EXPECT_TRUE(script->calls.empty());
}

}  // namespace
}  // namespace velmora::test
