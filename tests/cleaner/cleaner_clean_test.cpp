#include <gtest/gtest.h>
#include <unistd.h>

#include <map>

#include "browser_process.h"
#include "cleaner/entry_removal.h"
#include "cleaner_fixture.h"
#include "places_db.h"
#include "scan/sha256.h"
#include "storage/activity_log.h"
#include "support/env_guard.h"
#include "support/requirement.h"
#include "support/unprivileged.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

using test::count_of;

using Paths = std::vector<fs::path>;

const std::set<std::string> ALL_CATEGORIES{"Chrome history",  "Edge history", "Firefox history",
                                           "Dokumen terbaru", "Sampah",       "File sementara"};

// Every file and link below `root`: a file by its digest, a link by its target, a folder by "/".
std::map<fs::path, std::string> tree_state(const fs::path& root) {
    std::map<fs::path, std::string> state;
    if (!fs::exists(fs::symlink_status(root))) {
        return state;
    }
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path& p = it->path();
        if (fs::is_symlink(fs::symlink_status(p))) {
            state[p] = "-> " + fs::read_symlink(p).string();
        } else if (fs::is_directory(p)) {
            state[p] = "/";
        } else {
            state[p] = *sha256(p);
        }
    }
    return state;
}

std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) {
        names.insert(e.path().filename().string());
    }
    return names;
}

class CleanerClean : public test::CleanerTest {
  protected:
    fs::path chrome_profile() const { return config() / "google-chrome" / "Default"; }
    fs::path firefox_profile() const { return home() / ".mozilla" / "firefox" / "abc.default-release"; }
    fs::path trash() const { return share() / "Trash"; }
    fs::path temp() const { return cache() / "velmora-temp"; }
    fs::path outside() const { return root_ / "outside"; }
    Paths history_paths() const {
        Paths paths;
        for (const auto& name : Cleaner::CHROMIUM_HISTORY_FILES) {
            paths.push_back(chrome_profile() / name);
        }
        return paths;
    }

    void write(const fs::path& file, const std::string& content) const {
        fs::create_directories(file.parent_path());
        test::write_file(file, content);
    }

    // A home with a Chrome and a Firefox profile (history next to cookies, logins, bookmarks and
    // settings), a trash with links out of it, a recent-documents list and the temporary folder.
    void build_home() {
        for (const char* name : {"History", "History-journal", "Visited Links", "Top Sites", "Shortcuts",
                                 "Network Action Predictor"}) {
            write(chrome_profile() / name, std::string("chrome history ") + name);
        }
        for (const char* name :
             {"Cookies", "Cookies-journal", "Login Data", "Login Data-journal", "Login Data For Account",
              "Web Data", "Bookmarks", "Bookmarks.bak", "Preferences", "Secure Preferences"}) {
            write(chrome_profile() / name, std::string("kept ") + name);
            protected_files_.push_back(chrome_profile() / name);
        }
        write(config() / "google-chrome" / "Local State", "{\"profile\":{}}");
        protected_files_.push_back(config() / "google-chrome" / "Local State");

        test::create_places(firefox_profile() / "places.sqlite");
        for (const char* name : {"cookies.sqlite", "logins.json", "logins-backup.json", "key4.db", "cert9.db",
                                 "formhistory.sqlite", "prefs.js"}) {
            write(firefox_profile() / name, std::string("kept ") + name);
            protected_files_.push_back(firefox_profile() / name);
        }

        write(outside() / "keep" / "data.txt", "outside data");
        write(outside() / "keep" / "sub" / "more.txt", "more outside data");
        write(outside() / "file.txt", "outside file");
        write(trash() / "files" / "old.txt", "thrown away");
        write(trash() / "files" / "folder" / "deep" / "a.txt", "deep");
        write(trash() / "files" / "folder" / "Preferences", "removed with its folder");
        write(trash() / "files" / "Cookies", "a protected name directly in the trash");
        protected_files_.push_back(trash() / "files" / "Cookies");
        write(trash() / "info" / "old.txt.trashinfo", "[Trash Info]\nPath=/old.txt\n");
        fs::create_directory_symlink(outside() / "keep", trash() / "files" / "link-to-folder");
        fs::create_symlink(outside() / "file.txt", trash() / "files" / "link-to-file");
        fs::create_directory_symlink(outside() / "keep", trash() / "files" / "folder" / "inner-link");

        write(share() / "recently-used.xbel", "<xbel/>");

        write(temp() / "a.tmp", "temporary");
        write(temp() / "sub" / "b.tmp", "temporary too");
        write(temp() / "sub" / "Preferences", "inside a sub-folder: removed with it");
        write(temp() / "Preferences", "directly inside: kept");
        protected_files_.push_back(temp() / "Preferences");
    }

    std::map<fs::path, std::string> protected_state() const {
        std::map<fs::path, std::string> state;
        for (const auto& p : protected_files_) {
            state[p] = *sha256(p);
        }
        return state;
    }

    Paths protected_files_;
};

TEST_F(CleanerClean, EveryCategoryCleanedAndEveryProtectedFileByteForByteUnchanged) {
    build_home();
    auto protected_before = protected_state();
    auto outside_before = tree_state(outside());
    auto info_before = tree_state(trash() / "info");

    cleaner.clean(ALL_CATEGORIES);

    auto events = sink.events();
    ASSERT_EQ(events.size(), 7u);
    std::vector<std::string> cleaned;
    for (const auto& c : sink.of<CleanedEvent>()) {
        cleaned.push_back(c.category);
    }
    EXPECT_EQ(cleaned, (std::vector<std::string>{"Chrome history", "Edge history", "Firefox history",
                                                 "Dokumen terbaru", "Sampah", "File sementara"}));
    ASSERT_TRUE(std::holds_alternative<CleanDoneEvent>(events.back()));
    EXPECT_EQ(std::get<CleanDoneEvent>(events.back()).cleaned, 6);

    for (const auto& path : history_paths()) {
        EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << path;
    }
    EXPECT_EQ(protected_state(), protected_before);
    EXPECT_EQ(tree_state(outside()), outside_before) << "nothing reached through a link";
    EXPECT_EQ(tree_state(trash() / "info"), info_before);
    EXPECT_EQ(names_in(trash() / "files"), std::set<std::string>{"Cookies"});
    EXPECT_FALSE(fs::exists(share() / "recently-used.xbel"));
    EXPECT_EQ(names_in(temp()), std::set<std::string>{"Preferences"});

    test::Sqlite places(firefox_profile() / "places.sqlite");
    EXPECT_EQ(places.rows("SELECT url, visit_count, last_visit_date FROM moz_places"),
              "https://bookmarked.example/page|0|NULL");
    EXPECT_EQ(places.number("SELECT count(*) FROM moz_historyvisits"), 0);
    EXPECT_EQ(places.number("SELECT count(*) FROM moz_bookmarks"), 3);
}

TEST_F(CleanerClean, OnlyTheSelectedCategoryIsTouched) {
    build_home();
    fs::path trash_files = trash() / "files";
    auto before = tree_state(root_.path());
    cleaner.clean({"Sampah", "No such category"});

    auto after = tree_state(root_.path());
    std::erase_if(
        before, [&](const auto& kv) { return kv.first.native().rfind(trash_files.native() + "/", 0) == 0; });
    std::erase_if(
        after, [&](const auto& kv) { return kv.first.native().rfind(trash_files.native() + "/", 0) == 0; });
    EXPECT_EQ(after, before);
    EXPECT_EQ(names_in(trash_files), std::set<std::string>{"Cookies"});
    ASSERT_EQ(sink.events().size(), 2u);
    EXPECT_EQ(std::get<CleanedEvent>(sink.events()[0]).category, "Sampah");
    EXPECT_EQ(std::get<CleanDoneEvent>(sink.events()[1]).cleaned, 1);
}

TEST_F(CleanerClean, AnEmptySelectionPostsOnlyCleanDone) {
    build_home();
    auto before = tree_state(root_.path());
    cleaner.clean({});
    ASSERT_EQ(sink.events().size(), 1u);
    EXPECT_EQ(std::get<CleanDoneEvent>(sink.events()[0]).cleaned, 0);
    EXPECT_EQ(tree_state(root_.path()), before);
}

TEST_F(CleanerClean, LocationsThatDoNotExistAreCleanedAndNothingIsCreated) {
    auto before = tree_state(root_.path());
    cleaner.clean(ALL_CATEGORIES);
    EXPECT_EQ(sink.of<CleanedEvent>().size(), 6u);
    EXPECT_EQ(sink.of<CleanDoneEvent>().at(0).cleaned, 6);
    EXPECT_EQ(tree_state(root_.path()), before);
}

TEST_F(CleanerClean, EmptyingAFolderKeepsItAndRemovesLinksAsLinks) {
    fs::path folder = root_ / "folder";
    write(folder / "file", "x");
    write(folder / "Login Data", "kept: protected directly inside");
    write(folder / "sub" / "Login Data", "removed: protected names count only directly inside");
    write(outside() / "target" / "content", "never touched");
    fs::create_directory_symlink(outside() / "target", folder / "link-out");
    fs::create_directory_symlink(folder, folder / "sub" / "loop");
    fs::create_symlink(root_ / "missing", folder / "dangling");
    auto outside_before = tree_state(outside());

    EXPECT_EQ(cleaner._empty_directory(folder), 0);
    EXPECT_EQ(names_in(folder), std::set<std::string>{"Login Data"});
    EXPECT_EQ(tree_state(outside()), outside_before);
    EXPECT_EQ(cleaner._empty_directory(root_ / "not there"), 0);
}

// Another process of the user swaps a sub-folder for a link to a folder outside after the cleaner
// found it to be a folder and before it lists it: the link goes, what it points to stays.
TEST_F(CleanerClean, ASubFolderSwappedForALinkWhileCleaningIsRemovedAsTheLink) {
    fs::path folder = temp();
    write(folder / "sub" / "inner" / "file", "temporary");
    write(folder / "sub" / "file", "temporary");
    write(outside() / "victim" / "inner" / "file", "never touched");
    write(outside() / "victim" / "file", "never touched");
    auto outside_before = tree_state(outside());

    for (const fs::path& swapped : {folder / "sub", folder / "sub" / "inner"}) {
        SCOPED_TRACE(swapped);
        write(folder / "sub" / "inner" / "file", "temporary");
        std::vector<fs::path> opened;
        set_before_folder_open([&](const fs::path& sub) {
            opened.push_back(sub);
            if (sub == swapped) {
                fs::remove_all(sub);
                fs::create_directory_symlink(outside() / "victim" / sub.lexically_relative(folder / "sub"),
                                             sub);
            }
        });
        EXPECT_EQ(cleaner._empty_directory(folder), 0);
        set_before_folder_open(nullptr);
        EXPECT_FALSE(opened.empty());
        EXPECT_TRUE(names_in(folder).empty());
        EXPECT_EQ(tree_state(outside()), outside_before);
    }
}

TEST_F(CleanerClean, InspectReportsEveryCategoryWithItsSizeThenDone) {
    build_home();
    auto size = [](const Paths& files) {
        std::uint64_t total = 0;
        for (const auto& f : files) {
            total += fs::file_size(f);
        }
        return total;
    };
    Paths chrome_history;
    for (const auto& p : history_paths()) {
        if (fs::exists(p)) {
            chrome_history.push_back(p);
        }
    }
    std::map<std::string, std::uint64_t> expected{
        {"Chrome history", size(chrome_history)},
        {"Edge history", 0},
        {"Firefox history", size({firefox_profile() / "places.sqlite"})},
        {"Dokumen terbaru", size({share() / "recently-used.xbel"})},
        // A link to a file counts with its target; a link to a folder is not followed; a protected
        // file counts although cleaning leaves it.
        {"Sampah", size({trash() / "files" / "old.txt", trash() / "files" / "folder" / "deep" / "a.txt",
                         trash() / "files" / "folder" / "Preferences", trash() / "files" / "Cookies",
                         outside() / "file.txt"})},
        {"File sementara", size({temp() / "a.tmp", temp() / "sub" / "b.tmp", temp() / "sub" / "Preferences",
                                 temp() / "Preferences"})},
    };

    cleaner.inspect();

    auto events = sink.events();
    ASSERT_EQ(events.size(), 7u);
    EXPECT_TRUE(std::holds_alternative<InspectDoneEvent>(events.back()));
    auto found = sink.of<FoundEvent>();
    ASSERT_EQ(found.size(), 6u);
    std::vector<std::string> order;
    for (const auto& f : found) {
        order.push_back(f.category);
        EXPECT_EQ(f.size, expected[f.category]) << f.category;
    }
    EXPECT_EQ(order, (std::vector<std::string>{"Chrome history", "Edge history", "Firefox history",
                                               "Dokumen terbaru", "Sampah", "File sementara"}));
    EXPECT_EQ(found[0].locations, *category("Chrome history").locations);
    EXPECT_EQ(found[4].locations, Paths{trash() / "files"});
}

// Under root everything can be removed: these run as an unprivileged user whom the system refuses.
class CleanerRefused : public CleanerClean {
  protected:
    void SetUp() override { VELMORA_REQUIRE_OWN_LOG(); }
    static std::string log_text() { return test::read_file(*log_destination()); }
};

TEST_F(CleanerRefused, AFileThatCannotBeRemovedIsSkippedAndLoggedButTheTemporaryFilesAreCleaned) {
    VELMORA_REQUIRE_ROOT("files of root's that the unprivileged cleaner may not remove");
    write(temp() / "held.tmp", "held by another user");
    write(temp() / "mine.tmp", "removable");
    write(temp() / "sub" / "b.tmp", "removable");
    test::give_to_unprivileged(temp());
    ::lchown((temp() / "held.tmp").c_str(), 0, 0);
    ::lchown(temp().c_str(), 0, 0);
    // Sticky like /tmp: a user may remove only his own files.
    fs::permissions(temp(), fs::perms::all | fs::perms::sticky_bit);

    int status = test::run_in_child([&] {
        cleaner.clean({"File sementara"});
        auto events = sink.events();
        if (events.size() != 2 || sink.of<CleanedEvent>().size() != 1 ||
            sink.of<CleanDoneEvent>()[0].cleaned != 1)
            return 2;
        return 0;
    });
    ASSERT_EQ(status, 0);
    EXPECT_EQ(names_in(temp()), std::set<std::string>{"held.tmp"});
    std::string log = log_text();
    EXPECT_EQ(count_of(log, "INFO Cleaner skipped "), 1u) << log;
    EXPECT_NE(
        log.find("INFO Cleaner skipped " + (temp() / "held.tmp").string() + ": Operation not permitted"),
        std::string::npos)
        << log;
}

TEST_F(CleanerRefused, ASubFolderStopsAtItsFirstFailureAndCountsOnce) {
    VELMORA_REQUIRE_ROOT("files of root's that the unprivileged cleaner may not remove");
    for (const char* name : {"one.txt", "two.txt", "three.txt", "four.txt"}) {
        write(temp() / "sub" / name, name);
    }
    write(temp() / "sub" / "locked" / "inner.txt", "cannot go");
    test::give_to_unprivileged(temp());
    ::lchown((temp() / "sub" / "locked").c_str(), 0, 0);
    ::lchown((temp() / "sub" / "locked" / "inner.txt").c_str(), 0, 0);
    Paths listed;
    for (const auto& e : fs::directory_iterator(temp() / "sub")) {
        listed.push_back(e.path());
    }

    int status = test::run_in_child([&] { return cleaner._empty_directory(temp()) == 1 ? 0 : 2; });
    ASSERT_EQ(status, 0);
    bool before_failure = true;
    for (const auto& p : listed) {
        if (p.filename() == "locked") {
            before_failure = false;
            EXPECT_TRUE(fs::exists(p / "inner.txt"));
            continue;
        }
        EXPECT_EQ(fs::exists(p), !before_failure) << p << ": removed before the failure, kept after it";
    }
    std::string log = log_text();
    EXPECT_EQ(count_of(log, "INFO Cleaner skipped "), 1u) << log;
    EXPECT_NE(log.find("INFO Cleaner skipped " + (temp() / "sub").string() + ": Permission denied"),
              std::string::npos)
        << log;
}

TEST_F(CleanerRefused, AnUnlistableTemporaryFolderIsSkippedNotFailed) {
    write(temp() / "a.tmp", "x");
    fs::permissions(temp(), fs::perms::none);
    int status = test::run_in_child([&] {
        try {
            cleaner._empty_directory(temp());
            return 2;  // listing the folder itself must fail loudly
        } catch (const fs::filesystem_error&) {
        }
        cleaner.clean({"File sementara"});
        return sink.of<CleanedEvent>().size() == 1 && sink.of<CleanDoneEvent>().at(0).cleaned == 1 ? 0 : 3;
    });
    EXPECT_EQ(status, 0);
    std::string log = log_text();
    EXPECT_NE(log.find("INFO Cleaner skipped " + temp().string() + ": Permission denied"), std::string::npos)
        << log;
}

TEST_F(CleanerRefused, LockedBrowserHistoryFailsTheCategoryWithTheCloseHintOnlyWhileTheBrowserRuns) {
    write(chrome_profile() / "History", "locked");
    write(chrome_profile() / "Visited Links", "locked");
    write(chrome_profile() / "Cookies", "kept");
    auto expect_message = [&](const std::string& expected) {
        int status = test::run_in_child([&] {
            cleaner.clean({"Chrome history"});
            auto errors = sink.of<CleanerErrorEvent>();
            if (errors.size() != 1 || errors[0].category != "Chrome history")
                return 2;
            if (errors[0].error != expected)
                return 3;
            return sink.of<CleanDoneEvent>().at(0).cleaned == 0 && sink.of<CleanedEvent>().empty() ? 0 : 4;
        });
        EXPECT_EQ(status, 0) << expected;
    };
    {
        test::BrowserProcess chrome(root_ / "bin", "chrome");
        expect_message("2 item sedang dipakai dan dilewati. Tutup browser lalu coba lagi.");
    }
    {
        fs::create_directories(root_ / "no-tools");
        test::ScopedEnv no_process_list("PATH", (root_ / "no-tools").string());
        expect_message("2 item sedang dipakai dan dilewati.");
    }
    EXPECT_TRUE(fs::exists(chrome_profile() / "History"));
    EXPECT_EQ(count_of(log_text(), "INFO Cleaner skipped " + (chrome_profile() / "History").string() +
                                       ": Permission denied"),
              2u);
}

TEST_F(CleanerRefused, AnUnlistableSubFolderAddsNothingToTheSize) {
    write(temp() / "open.txt", "12345");
    write(temp() / "closed" / "big.bin", std::string(10000, 'x'));
    fs::permissions(temp() / "closed", fs::perms::none);
    int status = test::run_in_child([&] {
        cleaner.inspect();
        for (const auto& f : sink.of<FoundEvent>()) {
            if (f.category == "File sementara")
                return f.size == 5 ? 0 : 2;
        }
        return 3;
    });
    EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace velmora
