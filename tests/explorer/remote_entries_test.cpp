#include <gtest/gtest.h>

#include "listing_fixture.h"

#include "explorer/name_key.h"
#include "explorer/remote_entries.h"

namespace velmora {
namespace {

using Entries = std::vector<RemoteEntry>;

TEST(SortRemoteEntries, FoldersFirstThenNamesWithoutCaseAndEqualKeysInServerOrder) {
    struct Case {
        const char* what;
        Entries server;
        Entries shown;
    };
    const Case cases[] = {
        {"folders first, by lower-case name",
         {{"Z", true}, {"b.txt", false}, {"A", true}, {"a.txt", false}},
         {{"A", true}, {"Z", true}, {"a.txt", false}, {"b.txt", false}}},
        {"equal keys keep the server's order",
         {{"README", false}, {"docs", true}, {"readme", false}, {"Readme", false}, {"DOCS", true}},
         {{"docs", true}, {"DOCS", true}, {"README", false}, {"readme", false}, {"Readme", false}}},
        {"the folder itself and its parent are never listed",
         {{".", true}, {"..", true}, {"x", false}, {"...", false}},
         {{"...", false}, {"x", false}}},
        {"letters beyond ASCII fold too",
         {{"Über", false}, {"zeta", false}, {"über", false}, {"apfel", false}},
         {{"apfel", false}, {"zeta", false}, {"Über", false}, {"über", false}}},
        {"nothing", {}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sort_remote_entries(c.server), c.shown) << c.what;
    }
}

TEST(LowerCaseName, FoldsCapitalsOfCommonScriptsAndKeepsEverythingElse) {
    const std::pair<const char*, const char*> cases[] = {
        {"ABC def", "abc def"},
        {"ÄÖÜ ß", "äöü ß"},
        {"ŁÓDŹ", "łódź"},
        {"ΑΒΓ", "αβγ"},
        {"ЖЁ", "жё"},
        {"日本語", "日本語"},
        {"Ÿ", "ÿ"},
        {"\xff\xfe"
         "A",
         "\xff\xfe"
         "a"},
    };
    for (const auto& [name, key] : cases) {
        EXPECT_EQ(lower_case_name(name), key) << name;
    }
}

}  // namespace
}  // namespace velmora
