/*
 * Checks that stored data files survive damage. parse_stored_json must refuse JSON nested deeper
 * than MAX_JSON_DEPTH. Each start-up loader (preferences, report history, quarantine index,
 * signatures) must read a damaged file as its empty state. The second test walks a table of
 * loaders, each pairing a file with an empty-state check and a save action. For each loader it
 * writes every damage text in turn and expects the empty read, then saves once and expects a file
 * that parses and no longer reads as empty.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "scan/signatures_file.h"
#include "storage/json_file.h"
#include "storage/preferences.h"
#include "storage/quarantine.h"
#include "storage/report_history.h"
#include "support/data_dir_fixture.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

// Builds depth copies of open, then inner, then depth copies of close; for example nested(2, "[",
// "]", "") gives "[[]]". The reserve equals the final length, so even the 100,000-level inputs are
// built without the string regrowing.
std::string nested(int depth, const std::string& open, const std::string& close, const std::string& inner) {
    std::string text;
    text.reserve(depth * (open.size() + close.size()) + inner.size());
    for (int i = 0; i < depth; ++i) {
        text += open;
    }
    text += inner;
    for (int i = 0; i < depth; ++i) {
        text += close;
    }
    return text;
}

TEST(StoredJson, NestingBeyondTheLimitIsRefusedWithoutRecursion) {
    struct Case {
        const char* what;
        std::string text;
        bool accepted;
    };
    // Exactly MAX_JSON_DEPTH levels are accepted and one more is refused, for objects and arrays
    // alike. The 100,000 and 1,000,000 rows are deep enough that a parser recursing once per level
    // could exhaust the stack. The last row shows that brackets inside a string literal do not
    // count towards depth.
    const Case cases[] = {
        {"objects at the limit", nested(MAX_JSON_DEPTH, "{\"a\":", "}", "1"), true},
        {"objects one past the limit", nested(MAX_JSON_DEPTH + 1, "{\"a\":", "}", "1"), false},
        {"arrays one past the limit", nested(MAX_JSON_DEPTH + 1, "[", "]", ""), false},
        {"100,000 objects", nested(100'000, "{\"a\":", "}", "{}"), false},
        {"1,000,000 arrays, unclosed", std::string(1'000'000, '['), false},
        {"brackets inside strings are text", "{\"a\": \"" + std::string(10'000, '[') + "\"}", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse_stored_json(c.text).has_value(), c.accepted) << c.what;
    }
}

// Every file read at start-up, damaged in each way a disk or another program can damage it, reads as
// that file's empty state, and the next save writes a file that reads back.
class DamagedDataFiles : public test::DataDirTest {};

TEST_F(DamagedDataFiles, EachLoaderFallsBackToItsEmptyStateAndTheNextSaveIsValid) {
    struct Loader {
        const char* name;
        fs::path file;
        std::function<bool()> reads_empty;
        std::function<void()> save;
    };
    const Loader loaders[] = {
        {"preferences", paths().PREFERENCES,
         [] { return json_string(load_preferences(), "language", "default") == "default"; },
         [] { set_preference("language", "English"); }},
        {"report history", paths().REPORT_HISTORY,
         [] {
             ReportHistory history = load_report_history();
             return history.scans.empty() && history.events.empty();
         },
         [] { record_security_event("test", "after damage"); }},
        {"quarantine index", paths().QUARANTINE_INDEX, [] { return load_quarantine_index().empty(); },
         [] {
             save_quarantine_index({{"a_1", "/home/a", "00", "now"}});
         }},
        {"signatures", paths().SIGNATURES, [] { return load_signature_hashes().empty(); },
         [] {
             write_json_file(storage_paths().SIGNATURES, Json{{"hashes", Json::array({"aa"})}});
         }},
    };
    // Every loader gets the same damage texts, so each text mixes keys that different loaders read
    // (hashes, scans, events, language, a_1) to give each loader its own fields with the wrong
    // types.
    const std::pair<const char*, std::string> damage[] = {
        {"truncated", "{\"hashes\": [\"aa\", \"b"},
        {"wrong types", "{\"hashes\": 7, \"scans\": \"x\", \"events\": 3, \"language\": [], \"a_1\": 5}"},
        {"wrong top-level type", "[[\"aa\"]]"},
        {"huge numbers", "{\"hashes\": [1e999999, 184467440737095516150], \"clamav_sigs\": -1e400}"},
        {"deep nesting", nested(100'000, "{\"hashes\":", "}", "[]")},
        {"invalid UTF-8", "{\"hashes\": [\"a\xc3\x28\"], \"language\": \"\xff\xfe\"}"},
        {"empty", ""},
    };
    for (const Loader& loader : loaders) {
        // Each file's folder is created first so the damage texts can be written into it.
        fs::create_directories(loader.file.parent_path());
        for (const auto& [how, text] : damage) {
            test::write_file(loader.file, text);
            EXPECT_TRUE(loader.reads_empty()) << loader.name << ", " << how;
        }
        // The save follows the last damage write, the empty text, so it must produce a file that
        // read_json_file accepts and that the loader then reads back as non-empty.
        loader.save();
        EXPECT_TRUE(read_json_file(loader.file).has_value()) << loader.name << " saved after damage";
        EXPECT_FALSE(loader.reads_empty()) << loader.name << " reads what was saved";
    }
}

}  // namespace
}  // namespace velmora
