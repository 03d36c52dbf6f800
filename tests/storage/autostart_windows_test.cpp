// Start at sign-in on Windows: the value "Velmora Secure" under the current user's Run key, written,
// read back and removed in the registry of the scratch Wine prefix, the rule applied at every
// start, and which executable counts as the installed program.
#include <windows.h>

#include <gtest/gtest.h>

#include "common/path_text.h"
#include "platform/system_paths.h"
#include "storage/autostart.h"
#include "storage/preferences.h"
#include "support/data_dir_fixture.h"
#include "support/wine_scratch.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

const wchar_t* const RUN = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t* const NAME = L"Velmora Secure";

struct RunValue {
    DWORD type = REG_NONE;
    std::wstring data;
};

// The Run key's value, or nothing when the key or the value is missing.
std::optional<RunValue> run_value(const wchar_t* name = NAME) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, RUN, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    RunValue value;
    wchar_t data[2048];
    DWORD size = sizeof data;
    LSTATUS status = RegQueryValueExW(key, name, nullptr, &value.type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) {
        return std::nullopt;
    }
    value.data.assign(data, size / sizeof(wchar_t));
    return value;
}

void write_run_value(const wchar_t* name, const std::wstring& data) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, RUN, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                   static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

class AutostartWindows : public DataDirTest {
  protected:
    void SetUp() override {
        VELMORA_REQUIRE_WINE_SCRATCH();
        RegDeleteKeyValueW(HKEY_CURRENT_USER, RUN, NAME);
    }
    void TearDown() override {
        if (!outside_wine_scratch()) {
            RegDeleteKeyValueW(HKEY_CURRENT_USER, RUN, NAME);
        }
    }

    // The command line as the registry stores it: the quoted executable, ended by a NUL.
    static std::wstring stored_command() { return L"\"" + executable_path().native() + L"\"" + L'\0'; }
};

TEST_F(AutostartWindows, TheRunValueIsTheQuotedExecutableAndIsWrittenReadAndRemoved) {
    write_run_value(L"Other Program", L"\"C:\\Other\\other.exe\" /background");
    EXPECT_FALSE(autostart_enabled());

    set_autostart(true);
    auto value = run_value();
    ASSERT_TRUE(value);
    EXPECT_EQ(value->type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(value->data, stored_command());
    EXPECT_EQ(autostart_command(), "\"" + path_to_text(executable_path()) + "\"");
    EXPECT_TRUE(autostart_enabled());

    set_autostart(false);
    EXPECT_FALSE(run_value());
    EXPECT_FALSE(autostart_enabled());
    EXPECT_NO_THROW(set_autostart(false)) << "a value that is not there is fine";
    EXPECT_EQ(run_value(L"Other Program")->data,
              std::wstring(L"\"C:\\Other\\other.exe\" /background") + L'\0');
    RegDeleteKeyValueW(HKEY_CURRENT_USER, RUN, L"Other Program");
}

TEST_F(AutostartWindows, AMissingRunKeyReadsAsOffAndIsCreated) {
    // A fresh profile may not have the key at all.
    RegDeleteTreeW(HKEY_CURRENT_USER, RUN);
    RegDeleteKeyW(HKEY_CURRENT_USER, RUN);
    ASSERT_FALSE(run_value());
    EXPECT_FALSE(autostart_enabled());

    set_autostart(true);
    EXPECT_TRUE(autostart_enabled());
    EXPECT_EQ(run_value()->data, stored_command());
}

TEST_F(AutostartWindows, EveryStartOfTheInstalledProgramRefreshesARegistrationThatIsOn) {
    // First start: no preference yet.
    EXPECT_EQ(apply_autostart_rule(true), AutostartRuleResult::registered);
    EXPECT_EQ(run_value()->data, stored_command());
    EXPECT_EQ(load_preferences().value("autostart", false), true);

    // The program moved: the next start writes the new path.
    write_run_value(NAME, L"\"C:\\Program Files\\Old Place\\velmora.exe\"");
    EXPECT_EQ(apply_autostart_rule(true), AutostartRuleResult::registered);
    EXPECT_EQ(run_value()->data, stored_command());

    // Switched off in the settings: it stays off.
    set_autostart(false);
    set_preference("autostart", false);
    EXPECT_EQ(apply_autostart_rule(true), AutostartRuleResult::not_applied);
    EXPECT_FALSE(run_value());

    // A development build never registers itself.
    EXPECT_EQ(apply_autostart_rule(false), AutostartRuleResult::not_applied);
    EXPECT_FALSE(run_value());
}

TEST(InstalledProgramWindows, TheInstallersUninstallerBesideTheExecutableMarksTheInstallation) {
    TempDir dir;
    EXPECT_FALSE(is_installed_program_dir(dir.path()));
    dir.write(L"unins000.dat", "x");
    dir.write(L"velmora.exe", "MZ");
    EXPECT_FALSE(is_installed_program_dir(dir.path()));
    dir.write(L"unins000.exe", "MZ");
    EXPECT_TRUE(is_installed_program_dir(dir.path()));
    EXPECT_TRUE(is_installed_program_dir(dir.path().native() + L"\\"));

    fs::create_directories(dir / L"folder" / L"unins000.exe");
    EXPECT_FALSE(is_installed_program_dir(dir / L"folder")) << "a folder of that name is no uninstaller";
    EXPECT_FALSE(is_installed_program_dir(dir / L"missing"));
    EXPECT_FALSE(runs_as_installed_program()) << "the test program is a build, not an installation";
    EXPECT_EQ(apply_autostart_at_start(false), AutostartRuleResult::not_applied);
}

}  // namespace
}  // namespace velmora::test
