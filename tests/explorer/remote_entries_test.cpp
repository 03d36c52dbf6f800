/*
 * Tests sort_remote_entries and its key, lower_case_name. Folders come first, then files, each
 * group ordered by lower-cased name. Entries with equal keys keep the order the server sent, and
 * "." and ".." are dropped.
 */
#include <gtest/gtest.h>

#include "case_variants.h"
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
    // "..." is kept because only "." and ".." are dropped. "Über" and "über" share the key "über",
    // which sorts after "zeta", consistent with comparing UTF-8 bytes.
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

TEST(SortRemoteEntries, ManyEqualKeysKeepTheServersOrder) {
    // 150 entries under six keys (three names, as folder and as file), in the server's mixed order.
    const std::string words[] = {"pictures", "archives", "document"};
    Entries server;
    for (unsigned i = 0; i < 150; ++i) {
        // i % 3 picks the word, every fourth entry is a folder, and case_variant spells each i
        // differently, giving six keys spread through the list.
        server.push_back({test::case_variant(words[i % 3], i), i % 4 == 0});
    }
    // Shown: folders, then files; within each, the names in order; equal names as the server sent them.
    Entries shown;
    // The expected order is built by filtering the server's list once per kind and key. Entries
    // with the same key therefore stay in server order.
    for (bool folder : {true, false}) {
        for (const char* key : {"archives", "document", "pictures"}) {
            for (const RemoteEntry& entry : server) {
                if (entry.is_folder == folder && lower_case_name(entry.name) == key) {
                    shown.push_back(entry);
                }
            }
        }
    }
    EXPECT_EQ(sort_remote_entries(server), shown);
}

TEST(LowerCaseName, FoldsCapitalsOfCommonScriptsAndKeepsEverythingElse) {
    // Capitals of Latin, Latin extended, Greek and Cyrillic fold to lower case. ß and CJK stay as
    // they are, and the invalid bytes \xff\xfe pass through while the A after them still folds.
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
