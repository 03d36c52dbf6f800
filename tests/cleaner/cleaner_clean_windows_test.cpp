// Cleaning on Windows, where a file that a program holds open cannot be deleted: a browser's locked
// history fails its category (with the hint to close the browser while tasklist lists it), a locked
// temporary file is skipped and logged, and a directory junction is left in place.
#include <windows.h>
#include <winioctl.h>

#include <gtest/gtest.h>

#include <cstring>

#include "cleaner_fixture.h"
#include "common/path_text.h"
#include "support/held_open.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

using test::count_of;

class CleanerCleanWindows : public test::CleanerTest {
  protected:
    CleanerCleanWindows() {
        env_["LOCALAPPDATA"] = path_to_text(root_ / L"Local");
        env_["APPDATA"] = path_to_text(root_ / L"Roaming");
        env_["TEMP"] = path_to_text(temp());
        env_["SystemRoot"] = path_to_text(root_ / L"Windows");
        // tasklist's answer: the browser runs when `browser_listed` is set.
        cleaner.run_tool = [this](const ProcessOptions& options) {
            ProcessResult result;
            result.started = true;
            result.exit_code = 0;
            if (options.argv.front() == "tasklist" && browser_listed) {
                result.out =
                    "\nchrome.exe                    5120 Console                    1    201,116 K\n";
            }
            return result;
        };
    }

    fs::path profile() const { return root_ / L"Local" / L"Google" / L"Chrome" / L"User Data" / L"Default"; }
    fs::path temp() const { return root_ / L"Temp"; }
    static fs::path put(const fs::path& file, std::string_view content) {
        fs::create_directories(file.parent_path());
        test::write_file(file, content);
        return file;
    }
    std::string log_text() const { return test::read_file(paths().LOG_FILE); }

    bool browser_listed = false;
};

TEST_F(CleanerCleanWindows, LockedHistoryFailsTheBrowserCategoryWithTheHintOnlyWhileItRuns) {
    VELMORA_REQUIRE_OWN_LOG();
    struct Case {
        bool running;
        std::string message;
    };
    for (const Case& c : std::vector<Case>{
             {true, "2 item sedang dipakai dan dilewati. Tutup browser lalu coba lagi."},
             {false, "2 item sedang dipakai dan dilewati."},
         }) {
        fs::path history = put(profile() / L"History", "visits");
        fs::path visited = put(profile() / L"Visited Links", "links");
        fs::path top_sites = put(profile() / L"Top Sites", "sites");
        fs::path cookies = put(profile() / L"Cookies", "kept");
        browser_listed = c.running;
        std::string log_before = log_text();
        {
            // Chrome keeps these open and lets nobody delete them.
            test::HeldOpen held_history(history, FILE_SHARE_READ | FILE_SHARE_WRITE);
            test::HeldOpen held_visited(visited, FILE_SHARE_READ | FILE_SHARE_WRITE);
            ASSERT_TRUE(held_history.ok() && held_visited.ok());
            cleaner.clean({"Chrome history"});
        }
        auto errors = sink.of<CleanerErrorEvent>();
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors.back().category, "Chrome history");
        EXPECT_EQ(errors.back().error, c.message);
        EXPECT_TRUE(fs::exists(history));
        EXPECT_TRUE(fs::exists(visited));
        EXPECT_FALSE(fs::exists(top_sites));
        EXPECT_TRUE(fs::exists(cookies));
        std::string logged = log_text().substr(log_before.size());
        EXPECT_EQ(count_of(logged, "Cleaner skipped "), 2u) << logged;
        EXPECT_NE(logged.find("Cleaner skipped " + path_to_text(history) + ": "), std::string::npos)
            << logged;
    }
    EXPECT_TRUE(sink.of<CleanedEvent>().empty());

    // Chrome closed: the same files go.
    cleaner.clean({"Chrome history"});
    ASSERT_EQ(sink.of<CleanedEvent>().size(), 1u);
    EXPECT_FALSE(fs::exists(profile() / L"History"));
    EXPECT_TRUE(fs::exists(profile() / L"Cookies"));
}

// The window tells the Recycle Bin from a category without paths by its marker, the empty value.
TEST_F(CleanerCleanWindows, InspectCarriesTheRecycleBinMarkerAndListsForTheOthers) {
    cleaner.inspect();
    auto found = sink.of<FoundEvent>();
    ASSERT_EQ(found.size(), 6u);
    for (const auto& event : found) {
        SCOPED_TRACE(event.category);
        EXPECT_EQ(event.locations.has_value(), event.category != "Recycle Bin");
    }
    EXPECT_EQ(found[1].category, "Edge history");
    EXPECT_EQ(found[1].locations, std::vector<fs::path>{}) << "no Edge profile: an empty list, no marker";
}

TEST_F(CleanerCleanWindows, TemporaryFolderKeepsALockedFileAndProtectedNamesDirectlyInside) {
    VELMORA_REQUIRE_OWN_LOG();
    fs::path locked = put(temp() / L"setup.log", "in use");
    put(temp() / L"a.tmp", "12345");
    put(temp() / L"sub" / L"b.tmp", "123");
    put(temp() / L"sub" / L"Preferences", "inside a sub-folder: removed with it");
    fs::path preferences = put(temp() / L"Preferences", "kept");
    put(temp() / L"r\u00E9sum\u00E9 (1).tmp", "x");

    cleaner.inspect();
    auto found = sink.of<FoundEvent>();
    ASSERT_EQ(found.size(), 6u);
    EXPECT_EQ(found[5].category, "File sementara");
    std::uintmax_t total = 0;
    for (const auto& entry : fs::recursive_directory_iterator(temp())) {
        total += entry.is_regular_file() ? entry.file_size() : 0;
    }
    EXPECT_EQ(found[5].size, total) << "protected names count too";

    {
        test::HeldOpen held(locked, FILE_SHARE_READ | FILE_SHARE_WRITE);
        ASSERT_TRUE(held.ok());
        cleaner.clean({"File sementara"});
    }
    auto cleaned = sink.of<CleanedEvent>();
    ASSERT_EQ(cleaned.size(), 1u) << "a skipped temporary file does not fail the category";
    EXPECT_EQ(cleaned[0].category, "File sementara");
    std::set<fs::path> left;
    for (const auto& entry : fs::directory_iterator(temp())) {
        left.insert(entry.path().filename());
    }
    EXPECT_EQ(left, (std::set<fs::path>{L"setup.log", L"Preferences"}));
    EXPECT_EQ(count_of(log_text(), "Cleaner skipped " + path_to_text(locked) + ": "), 1u) << log_text();
}

// Makes `link` a directory junction to `target`; false where the file system cannot (Wine).
bool make_junction(const fs::path& link, const fs::path& target) {
    fs::create_directories(link);
    HANDLE handle = CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    std::wstring substitute = L"\\??\\" + target.native();
    std::wstring print = target.native();
    const USHORT substitute_bytes = static_cast<USHORT>(substitute.size() * sizeof(wchar_t));
    const USHORT print_bytes = static_cast<USHORT>(print.size() * sizeof(wchar_t));
    // The mount-point reparse data: tag, data length, reserved, then offsets and lengths of the
    // two names, each stored with its NUL.
    std::vector<BYTE> buffer(16 + substitute_bytes + print_bytes + 2 * sizeof(wchar_t));
    auto* header = reinterpret_cast<DWORD*>(buffer.data());
    header[0] = IO_REPARSE_TAG_MOUNT_POINT;
    auto* words = reinterpret_cast<USHORT*>(buffer.data());
    words[2] = static_cast<USHORT>(buffer.size() - 8);
    words[4] = 0;
    words[5] = substitute_bytes;
    words[6] = static_cast<USHORT>(substitute_bytes + sizeof(wchar_t));
    words[7] = print_bytes;
    std::memcpy(buffer.data() + 16, substitute.c_str(), substitute_bytes);
    std::memcpy(buffer.data() + 16 + substitute_bytes + sizeof(wchar_t), print.c_str(), print_bytes);
    DWORD returned = 0;
    BOOL made = DeviceIoControl(handle, FSCTL_SET_REPARSE_POINT, buffer.data(),
                                static_cast<DWORD>(buffer.size()), nullptr, 0, &returned, nullptr);
    CloseHandle(handle);
    return made != 0;
}

TEST_F(CleanerCleanWindows, AJunctionInsideACleanedFolderIsLeftAndCountsAsSkipped) {
    VELMORA_REQUIRE_OWN_LOG();
    fs::path outside = put(root_ / L"outside" / L"keep.txt", "not ours");
    if (!make_junction(temp() / L"junction", outside.parent_path())) {
        GTEST_SKIP() << "this file system cannot make a directory junction (Wine cannot)";
    }
    put(temp() / L"a.tmp", "x");

    EXPECT_EQ(cleaner._empty_directory(temp()), 1);
    EXPECT_TRUE(fs::exists(temp() / L"junction"));
    EXPECT_FALSE(fs::exists(temp() / L"a.tmp"));
    EXPECT_EQ(test::read_file(outside), "not ours");
    EXPECT_NE(log_text().find("Cleaner skipped " + path_to_text(temp() / L"junction")), std::string::npos);
}

}  // namespace
}  // namespace velmora
