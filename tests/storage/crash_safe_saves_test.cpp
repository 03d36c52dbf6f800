// Every kind of file the program saves, with the saving process killed at many moments: what is
// left is the old version or the new one, whole.

#include <gtest/gtest.h>

#include "storage/json_file.h"
#include "storage/preferences.h"
#include "storage/quarantine.h"
#include "storage/report_export.h"
#include "storage/report_history.h"
#include "storage/selftest.h"
#include "support/data_dir_fixture.h"
#include "support/kill_while_saving.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

// Two versions large enough that a save takes a while, told apart by their padding.
std::string padding(int version) {
    // Version 0 is 300,000 'a' bytes and version 1 is 700,000 'b' bytes, so the two differ in both
    // length and content.
    return std::string(version == 0 ? 300'000 : 700'000, version == 0 ? 'a' : 'b');
}

// Version 0 has 500 events and version 1 has 1,500; they differ only in the number of events.
ReportHistory history_version(int version) {
    ReportHistory history;
    for (int i = 0; i < (version == 0 ? 500 : 1'500); ++i) {
        history.events.push_back({"16-12-2026 10:00", "test", "event " + std::to_string(i)});
    }
    return history;
}

class CrashSafeSaves : public test::DataDirTest {
  protected:
    void SetUp() override {
        fs::create_directories(paths().DATA_DIR);
        fs::create_directories(paths().QUARANTINE_INDEX.parent_path());
    }

    // A JSON file that reads back as exactly one of the two versions.
    static std::function<bool(const fs::path&)> one_of(const Json& first, const Json& second) {
        // A file passes only if it parses as JSON and equals one of the two versions exactly; a
        // file that does not parse fails.
        return [=](const fs::path& file) {
            auto value = read_json_file(file);
            return value && (*value == first || *value == second);
        };
    }
};

TEST_F(CrashSafeSaves, JsonFilesAreOldOrNewNeverTorn) {
    // Each kind pairs the file on disk with a builder of its two versions as JSON and with a save
    // that turns the JSON back into the program's own type and stores it through that type's
    // saver.
    struct Kind {
        const char* name;
        fs::path file;
        std::function<Json(int)> version;
        std::function<void(const Json&)> save;
    };
    const Kind kinds[] = {
        {"preferences", paths().PREFERENCES,
         [](int v) {
             return Json{{"language", "English"}, {"pad", padding(v)}};
         },
         [](const Json& value) { save_preferences(value); }},
        {"report history", paths().REPORT_HISTORY, [](int v) { return to_json(history_version(v)); },
         [](const Json& value) { save_report_history(report_history_from_json(value)); }},
        {"quarantine index", paths().QUARANTINE_INDEX,
         [](int v) {
             Json index = Json::object();
             // Version 0 has 800 entries and version 1 has 2,000; each sha256 field is the first
             // 64 characters of that version's padding.
             for (int i = 0; i < (v == 0 ? 800 : 2'000); ++i) {
                 index["stored_" + std::to_string(i)] = {{"original", "/home/a/" + std::to_string(i)},
                                                         {"sha256", padding(v).substr(0, 64)},
                                                         {"date", "16-12-2026"}};
             }
             return index;
         },
         [](const Json& value) {
             QuarantineIndex index;
             for (const auto& [name, entry] : value.items()) {
                 index.push_back({name, entry["original"], entry["sha256"], entry["date"]});
             }
             save_quarantine_index(index);
         }},
        {"signatures", paths().SIGNATURES,
         [](int v) {
             return Json{{"version", v}, {"hashes", Json::array({padding(v)})}};
         },
         [](const Json& value) { write_json_file(storage_paths().SIGNATURES, value); }},
        {"self-test report", paths().DATA_DIR / "selftest.json",
         [](int v) {
             SelfTestReport report;
             for (int i = 0; i < (v == 0 ? 1'000 : 2'500); ++i) {
                 report.check("check " + std::to_string(i), [] { return true; });
             }
             return report.json();
         },
         [](const Json& value) {
             SelfTestReport report;
             // The report is rebuilt from the keys of the JSON, each check passing, and saved
             // through finish_selftest to the same file.
             for (const auto& [name, outcome] : value.items()) {
                 report.check(name, [] { return true; });
             }
             finish_selftest(report, storage_paths().DATA_DIR / "selftest.json");
         }},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        Json first = kind.version(0);
        Json second = kind.version(1);
        // v is the version index the harness asks to save, and the checker judges what is left on
        // disk.
        test::kill_while_saving(
            kind.file, [&](int v) { kind.save(v == 0 ? first : second); }, one_of(first, second));
    }
}

TEST_F(CrashSafeSaves, ExportedCsvIsOldOrNewNeverTorn) {
    const fs::path csv = home() / "laporan.csv";
    // Lines are counted by newline characters, and the expected counts come from report_csv for
    // each version with the same time text.
    auto rows = [](const std::string& text) { return std::count(text.begin(), text.end(), '\n'); };
    const auto first_rows = rows(report_csv(history_version(0), "now"));
    const auto second_rows = rows(report_csv(history_version(1), "now"));
    test::kill_while_saving(
        csv, [&](int v) { export_report_csv(csv, history_version(v)); },
        [&](const fs::path& file) {
            std::string text = test::read_file(file);
            auto count = rows(text);
            // A whole export begins with the three leading bytes shown, ends with CRLF and has the
            // line count of one of the two versions.
            return text.starts_with("\xEF\xBB\xBF") && text.ends_with("\r\n") &&
                   (count == first_rows || count == second_rows);
        });
}

}  // namespace
}  // namespace velmora
