// Recent documents on Windows: the shortcuts of the Recent folder, the Explorer's RecentDocs tree in
// the current user's registry, and the Start menu host that keeps a list of its own. Only in the
// scratch Wine prefix, whose registry and processes are the test run's own.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "cleaner_fixture.h"
#include "common/path_text.h"
#include "support/test_child.h"
#include "support/wine_scratch.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

// RecentDocs sits below this key; the tests check that this parent survives while the child tree
// is deleted.
const wchar_t* const EXPLORER_KEY = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer";
const wchar_t* const RECENT_DOCS_KEY = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\RecentDocs";

// True when HKEY_CURRENT_USER has the key; an open failure of any kind counts as absent.
bool key_exists(const std::wstring& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(key);
    return true;
}

void set_value(const std::wstring& path, const std::wstring& name, const std::wstring& data) {
    HKEY key = nullptr;
    // Creates the key and any missing parents, opened only to set values.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    // The size counts the terminating null, which REG_SZ data stores.
    RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                   static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

std::optional<std::wstring> value_of(const std::wstring& path, const std::wstring& name) {
    wchar_t data[512];
    DWORD size = sizeof data;
    // RRF_RT_REG_SZ accepts only string values; a missing value, a wrong type, or data larger than
    // the 512-character buffer gives nullopt.
    if (RegGetValueW(HKEY_CURRENT_USER, path.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr, data, &size) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    return std::wstring(data);
}

// The Explorer's history as a user's registry holds it: lists per extension and for folders, one
// of them with a key of its own below.
void fill_recent_docs() {
    const std::wstring root = RECENT_DOCS_KEY;
    set_value(root, L"0", L"report.docx");
    set_value(root + L"\\.docx", L"0", L"report.docx");
    // A name with non-ASCII letters, written as wide characters.
    set_value(root + L"\\.pdf", L"0", L"r\u00E9sum\u00E9.pdf");
    set_value(root + L"\\Folder", L"0", L"Downloads");
    set_value(root + L"\\Folder\\Nested", L"0", L"deeper");
    // A neighbour that is not the recent-documents history.
    set_value(std::wstring(EXPLORER_KEY) + L"\\RunMRU", L"a", L"notepad\\1");
}

// A copy of the test child under another program's name, sleeping until it is ended.
class NamedProcess {
  public:
    // Copying the test child under the given file name makes that name the process's image name,
    // so taskkill /im finds it.
    NamedProcess(const fs::path& folder, const std::wstring& name) {
        fs::create_directories(folder);
        fs::path program = folder / name;
        fs::copy_file(test::test_child_program(), program, fs::copy_options::overwrite_existing);
        std::wstring command = L"\"" + program.native() + L"\" sleep";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        // On failure process_ stays null; started() reports this, and the destructor does nothing.
        if (CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                           nullptr, nullptr, &startup, &info)) {
            // Only the process handle is kept, for waiting and ending; the thread handle is not
            // needed.
            CloseHandle(info.hThread);
            process_ = info.hProcess;
        }
    }
    // Ends the process if it is still running and waits up to 5 seconds for it before closing the
    // handle.
    ~NamedProcess() {
        if (process_) {
            TerminateProcess(process_, 0);
            WaitForSingleObject(process_, 5000);
            CloseHandle(process_);
        }
    }
    NamedProcess(const NamedProcess&) = delete;
    NamedProcess& operator=(const NamedProcess&) = delete;

    bool started() const { return process_ != nullptr; }
    // True once the process has exited within the given time.
    bool ends_within(DWORD milliseconds) const {
        return WaitForSingleObject(process_, milliseconds) == WAIT_OBJECT_0;
    }

  private:
    HANDLE process_ = nullptr;
};

class RecentDocumentsWindows : public test::CleanerTest {
  protected:
    // Skips outside the Wine scratch prefix, then points the profile folders at the test's root so
    // that the cleaner's paths land there.
    void SetUp() override {
        VELMORA_REQUIRE_WINE_SCRATCH();
        env_["LOCALAPPDATA"] = path_to_text(root_ / L"Local");
        env_["APPDATA"] = path_to_text(root_ / L"Roaming");
        env_["SystemRoot"] = path_to_text(root_ / L"Windows");
        // Every tool the step starts is recorded, then run for real.
        cleaner.run_tool = [this](const ProcessOptions& options) {
            // Kept in order, so tests can check how many tools ran and with what arguments and
            // time-out.
            tools_.push_back(options);
            return run_process(options);
        };
    }

    // The Recent folder under the APPDATA value set in SetUp.
    fs::path recent() const { return root_ / L"Roaming" / L"Microsoft" / L"Windows" / L"Recent"; }
    static void put(const fs::path& file, std::string_view content) {
        fs::create_directories(file.parent_path());
        test::write_file(file, content);
    }

    std::vector<ProcessOptions> tools_;
};

TEST_F(RecentDocumentsWindows, CleaningEmptiesTheFolderDeletesTheTreeAndEndsTheStartMenuHost) {
    put(recent() / L"report.docx.lnk", "shortcut");
    put(recent() / L"r\u00E9sum\u00E9.pdf.lnk", "shortcut");
    // The jump-list folders inside Recent must be removed too, since the folder has to end empty.
    put(recent() / L"AutomaticDestinations" / L"5f7b.automaticDestinations-ms", "jump list");
    put(recent() / L"CustomDestinations" / L"a1.customDestinations-ms", "jump list");
    fill_recent_docs();
    // Runs under the Start menu host's image name, so the taskkill the cleaner starts has a real
    // process to end.
    NamedProcess start_menu(root_ / L"start-menu", L"StartMenuExperienceHost.exe");
    ASSERT_TRUE(start_menu.started());

    cleaner.clean({"Dokumen terbaru"});

    auto cleaned = sink.of<CleanedEvent>();
    ASSERT_EQ(cleaned.size(), 1u);
    EXPECT_EQ(cleaned[0].category, "Dokumen terbaru");
    EXPECT_TRUE(fs::is_directory(recent())) << "the folder itself stays";
    EXPECT_TRUE(fs::is_empty(recent()));
    // The RecentDocs tree is gone with all its subkeys, while its parent key and the neighbouring
    // RunMRU value stay.
    EXPECT_FALSE(key_exists(RECENT_DOCS_KEY));
    EXPECT_TRUE(key_exists(EXPLORER_KEY));
    EXPECT_EQ(value_of(std::wstring(EXPLORER_KEY) + L"\\RunMRU", L"a"), L"notepad\\1");

    // Exactly one tool ran: taskkill forcing the host's image to end, with a 5 second time-out.
    ASSERT_EQ(tools_.size(), 1u);
    EXPECT_EQ(tools_[0].argv,
              (std::vector<std::string>{"taskkill", "/f", "/im", "StartMenuExperienceHost.exe"}));
    EXPECT_EQ(tools_[0].timeout, std::chrono::milliseconds(5000));
    // Waits longer than the tool's time-out for the process to end.
    EXPECT_TRUE(start_menu.ends_within(10000)) << "taskkill ended the Start menu host";
}

TEST_F(RecentDocumentsWindows, NoFolderAndNoHistoryIsStillCleaned) {
    // No Recent folder is created here. The second clean finds neither a folder nor a key and must
    // still count as cleaned.
    fill_recent_docs();
    cleaner.clean({"Dokumen terbaru"});
    EXPECT_FALSE(key_exists(RECENT_DOCS_KEY));
    EXPECT_FALSE(fs::exists(recent()));

    cleaner.clean({"Dokumen terbaru"});
    // One CleanedEvent per clean, and no errors.
    EXPECT_EQ(sink.of<CleanedEvent>().size(), 2u);
    EXPECT_TRUE(sink.of<CleanerErrorEvent>().empty());
}

TEST_F(RecentDocumentsWindows, AFolderThatCannotBeListedFailsTheCategoryAndLeavesTheRest) {
    // A file where the folder should be: listing it fails.
    put(recent(), "not a folder");
    fill_recent_docs();

    cleaner.clean({"Dokumen terbaru"});

    auto errors = sink.of<CleanerErrorEvent>();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].category, "Dokumen terbaru");
    EXPECT_FALSE(errors[0].error.empty());
    EXPECT_TRUE(sink.of<CleanedEvent>().empty());
    // back() is the last clean's summary, which reports nothing cleaned.
    EXPECT_EQ(sink.of<CleanDoneEvent>().back().cleaned, 0);
    // Once listing fails, the registry tree is not touched, down to its nested key.
    EXPECT_TRUE(key_exists(std::wstring(RECENT_DOCS_KEY) + L"\\Folder\\Nested")) << "the registry is left";
    EXPECT_TRUE(tools_.empty()) << "nor is the Start menu host ended";
}

}  // namespace
}  // namespace velmora
