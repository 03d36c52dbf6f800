// The scanner on a Windows profile: locked hives are never opened, files that another program holds
// count as locked, OneDrive's cloud-only files are recognised without reading them.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>

#include "common/path_text.h"
#include "common/text_util.h"
#include "common/verdict.h"
#include "scan/scanner.h"
#include "scan/sha256.h"
#include "support/data_dir_fixture.h"
#include "support/env_guard.h"
#include "support/event_sink.h"
#include "support/held_open.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

TEST(ProfileHiveWindows, RegistryHiveNamesInAnyCaseAndFolder) {
    const std::vector<std::pair<const wchar_t*, bool>> cases{
        {L"C:\\Users\\ana\\NTUSER.DAT", true},
        {L"D:\\backup\\ntuser.dat", true},
        {L"ntuser.dat.LOG1", true},
        {L"C:\\Users\\ana\\NTUSER.DAT.log2", true},
        {L"C:\\Users\\ana\\AppData\\Local\\Microsoft\\Windows\\UsrClass.dat", true},
        {L"usrclass.dat.log1", true},
        {L"UsrClass.dat.LOG2", true},
        {L"ntuser.dat.log3", false},
        {L"ntuser.ini", false},
        {L"ntuser.dat.bak", false},
        {L"my_ntuser.dat", false},
        {L"C:\\NTUSER.DAT\\notes.txt", false},
    };
    for (const auto& [path, hive] : cases) {
        EXPECT_EQ(Scanner::is_windows_profile_hive(path), hive) << path_to_text(path);
    }
}

class ScannerRootsWindows : public DataDirTest {};

TEST_F(ScannerRootsWindows, ScannerFindsTheOneDriveRootsOfThisProfile) {
    ScopedEnv personal("OneDrive", "D:\\Cloud\\Personal");
    ScopedEnv consumer("OneDriveConsumer", std::nullopt);
    ScopedEnv commercial("OneDriveCommercial", "E:\\OneDrive - Contoso");
    fs::create_directories(home() / L"OneDrive - Fabrikam");
    Scanner scanner(discard_events());
    const std::string base = normalize_onedrive_path(home());
    EXPECT_EQ(scanner.one_drive_roots,
              (std::set<std::string>{"d:\\cloud\\personal", "e:\\onedrive - contoso", base + "\\onedrive",
                                     base + "\\onedrive - fabrikam"}));
}

class ScannerWindows : public DataDirTest {
  protected:
    ScannerWindows() {
        cloud = root_.write(L"home\\OneDrive\\cloud only.docx", "in the cloud");
        local = root_.write(L"home\\OneDrive\\on this pc.docx", "here");
        hive = root_.write(L"home\\NTUSER.DAT", "hive");
        hive_log = root_.write(L"home\\AppData\\Local\\Microsoft\\Windows\\UsrClass.dat.LOG1", "hive log");
        busy = root_.write(L"home\\Downloads\\busy.exe", "in use");
        review = root_.write(L"home\\Downloads\\invoice.pdf.exe", "MZ");
        plain = root_.write(L"home\\Documents\\r\u00E9sum\u00E9 \u65E5\u672C.txt", "text");
    }

    std::unique_ptr<Scanner> make_scanner() {
        auto scanner = std::make_unique<Scanner>(sink.callback());
        scanner->clamscan.reset();
        // Wine cannot mark a file as cloud-only, so the bits come from here.
        scanner->attribute_reader = [this](const fs::path& path) -> std::optional<std::uint32_t> {
            std::error_code ec;
            return fs::equivalent(path, cloud, ec) ? ATTRIBUTE_RECALL_ON_DATA_ACCESS : FILE_ATTRIBUTE_ARCHIVE;
        };
        // Digests of the hives: if they were ever read, they would come out as threats.
        scanner->signatures = {*sha256(hive), *sha256(hive_log)};
        return scanner;
    }

    std::map<fs::path, std::string> verdicts() const {
        std::map<fs::path, std::string> by_path;
        for (const auto& result : sink.of<ResultEvent>()) {
            by_path[result.path] = result.verdict;
        }
        return by_path;
    }

    EventSink sink;
    fs::path cloud, local, hive, hive_log, busy, review, plain;
};

TEST_F(ScannerWindows, ProfileScanSkipsHivesLockedAndCloudOnlyFiles) {
    // Held without sharing, the cloud file would count as locked if the scanner tried to read it.
    HeldOpen cloud_held(cloud, 0);
    HeldOpen busy_held(busy, 0);
    ASSERT_TRUE(cloud_held.ok() && busy_held.ok());
    make_scanner()->scan(home());

    EXPECT_EQ(verdicts(), (std::map<fs::path, std::string>{{local, SAFE}, {review, REVIEW}, {plain, SAFE}}));
    EXPECT_TRUE(sink.of<ErrorEvent>().empty());
    auto done = sink.of<ScanDoneEvent>();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].counted, 4);           // local, review, plain and the busy file
    EXPECT_EQ(done[0].onedrive_skipped, 1);  // cloud
    EXPECT_EQ(done[0].locked_skipped, 3);    // the two hives and the busy file
    EXPECT_NE(
        read_file(paths().LOG_FILE).find("INFO Skipped inaccessible file during scan: " + path_to_text(busy)),
        std::string::npos);
}

class ScannerQuarantineWindows : public DataDirTest {
  protected:
    // The stored files, in a quarantine folder whose name on disk is spelled `folder_name`.
    void fill_quarantine(const wchar_t* folder_name) {
        fs::create_directories(paths().DATA_DIR / folder_name / L"sub");
        write_file(paths().QUARANTINE / L"20250131-140509_evil.exe.quarantined", "x");
        write_file(paths().QUARANTINE / L"sub" / L"inner.exe", "y");
    }
    ScanDoneEvent scan(const fs::path& target) {
        EventSink sink;
        Scanner scanner(sink.callback());
        scanner.clamscan.reset();
        scanner.scan(target);
        for (const auto& result : sink.of<ResultEvent>()) {
            EXPECT_EQ(to_lower_ascii(path_to_text(result.path)).find("quarantine"), std::string::npos)
                << path_to_text(result.path);
        }
        auto done = sink.of<ScanDoneEvent>();
        EXPECT_EQ(done.size(), 1u);
        return done.empty() ? ScanDoneEvent{} : done[0];
    }
};

TEST_F(ScannerQuarantineWindows, QuarantineBelowTheTargetIsSkippedHoweverItIsSpelledOnDisk) {
    fill_quarantine(L"Quarantine");
    write_file(paths().DATA_DIR / L"notes.txt", "n");
    // notes.txt, and signatures.json and velmora.log that init_storage made.
    EXPECT_EQ(scan(paths().DATA_DIR).counted, 3);
}

TEST_F(ScannerQuarantineWindows, TargetInsideTheQuarantineInOtherLetterCaseIsSkipped) {
    fill_quarantine(L"quarantine");
    for (const fs::path& target :
         {paths().DATA_DIR / L"QUARANTINE", paths().DATA_DIR / L"Quarantine" / L"SUB",
          paths().DATA_DIR / L"QUARANTINE" / L"20250131-140509_evil.exe.quarantined"}) {
        EXPECT_EQ(scan(target).counted, 0) << path_to_text(target);
    }
}

}  // namespace
}  // namespace velmora::test
