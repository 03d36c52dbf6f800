/*
 * Tests the preferences file at PREFERENCES. load_preferences turns a missing file, or content
 * that is not a UTF-8 JSON object, into an empty object. save_preferences rewrites the whole file
 * with two-space indentation, keys in insertion order, non-ASCII escaped and mode 0600. A failed
 * save is logged as a warning and never thrown.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "storage/activity_log.h"
#include "storage/preferences.h"
#include "storage/storage_init.h"
#include "support/data_dir_fixture.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

class Preferences : public test::DataDirTest {
  protected:
    void write_preferences(std::string_view text) {
        fs::create_directories(paths().DATA_DIR);
        test::write_file(paths().PREFERENCES, text);
    }
};

TEST_F(Preferences, BadFilesReadAsAnEmptyObject) {
    EXPECT_EQ(load_preferences(), Json::object()) << "missing";
    const char* bad[] = {
        "{not json",
        "[1, 2]",                             // not an object
        "\"English\"",                        // not an object
        "{\"language\": \"Indonesia\xff\"}",  // not UTF-8
        "",
    };
    for (const char* text : bad) {
        write_preferences(text);
        EXPECT_EQ(load_preferences(), Json::object()) << text;
    }
}

TEST_F(Preferences, SavedWholeInOrderWithNonAsciiEscapedAndOwnerOnlyMode) {
    write_preferences("{}");
    // Widening the mode first shows that saving narrows it to 0600 rather than keeping whatever
    // was there.
    fs::permissions(paths().PREFERENCES, fs::perms::all);
    Json p = Json::object();
    p["language"] = "Indonesia";
    p["protection"] = {{"realtime", true}, {"usb", false}, {"ransomware", true}};
    p["explorer"] = {{"path", "/dokumen/caf\xc3\xa9"}};
    save_preferences(p);
    EXPECT_EQ(test::read_file(paths().PREFERENCES),
              "{\n  \"language\": \"Indonesia\",\n  \"protection\": {\n    \"realtime\": true,\n"
              "    \"usb\": false,\n    \"ransomware\": true\n  },\n  \"explorer\": {\n"
              "    \"path\": \"/dokumen/caf\\u00e9\"\n  }\n}");
    struct stat st {};
    ASSERT_EQ(::stat(paths().PREFERENCES.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(load_preferences(), p);
}

// set_preference changes one key, and other keys, nested objects included, survive.
TEST_F(Preferences, AWriterReplacesOnlyItsOwnKey) {
    write_preferences(R"({"language": "English", "vpn": {"server": "vpn.example"}})");
    set_preference("heuristics", false);
    Json p = load_preferences();
    EXPECT_EQ(p["language"], "English");
    EXPECT_EQ(p["vpn"]["server"], "vpn.example");
    EXPECT_EQ(p["heuristics"], false);
}

// The warning is read from log_destination, which VELMORA_REQUIRE_OWN_LOG provides. A folder at
// PREFERENCES makes the write fail.
TEST_F(Preferences, AFailedSaveIsLoggedAndNotReported) {
    VELMORA_REQUIRE_OWN_LOG();
    fs::create_directory(paths().PREFERENCES);  // a folder where the file belongs
    Json p = Json::object();
    p["language"] = "English";
    EXPECT_NO_THROW(save_preferences(p));
    std::string log = test::read_file(*log_destination());
    EXPECT_NE(log.find("WARNING Cannot save preferences: "), std::string::npos) << log;
}

}  // namespace
}  // namespace velmora
