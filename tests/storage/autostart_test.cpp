// Start at sign-in on Linux: the desktop entry, how the state is read back (with a system-wide
// entry in play), the failures that reach the caller, and the rule applied at every start.

#include "storage/autostart.h"

#include <gtest/gtest.h>

#include "platform/system_paths.h"
#include "storage/activity_log.h"
#include "storage/preferences.h"
#include "storage/storage_init.h"
#include "support/data_dir_fixture.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

using test::read_file;

// The exact entry written when start at sign-in is on; the off form is this text followed by
// Hidden=true.
const char* const ENTRY_ON =
    "[Desktop Entry]\n"
    "Type=Application\n"
    "Name=Velmora Secure\n"
    "Exec=velmora\n"
    "Icon=/opt/velmora/velmora-tech-logo.png\n"
    "Terminal=false\n";

// Fixture whose user entry sits under the test's home folder and whose system-wide entry sits
// under the test's root folder.
class Autostart : public test::DataDirTest {
  protected:
    fs::path user_entry() const { return home() / ".config" / "autostart" / "velmora.desktop"; }
    fs::path system_entry() const { return root_ / "etc" / "xdg" / "autostart" / "velmora.desktop"; }

    // This system's registration with the system-wide entry under the test's own folder.
    AutostartRegistration registration() const {
        // Read and write callbacks bound to the test's two entry paths, which apply_autostart_rule
        // uses in place of the default locations.
        return {[this] { return autostart_enabled(user_entry(), system_entry()); },
                [this](bool on) { set_autostart(on, user_entry()); }};
    }
};

TEST_F(Autostart, DesktopEntryLines) {
    EXPECT_EQ(autostart_desktop_entry(true), ENTRY_ON);
    EXPECT_EQ(autostart_desktop_entry(false), std::string(ENTRY_ON) + "Hidden=true\n");
}

TEST_F(Autostart, EntryLivesInTheUsersConfigFolder) {
    EXPECT_EQ(linux_autostart_entry(), user_entry());
}

// Called without a path, these use the default entry, which the previous test shows is
// user_entry(). Switching off rewrites the file with Hidden=true rather than removing it.
TEST_F(Autostart, SwitchingRewritesTheWholeEntryAndNeverDeletesIt) {
    set_autostart(true);
    EXPECT_EQ(read_file(user_entry()), ENTRY_ON);
    EXPECT_TRUE(autostart_enabled());

    set_autostart(false);
    EXPECT_EQ(read_file(user_entry()), std::string(ENTRY_ON) + "Hidden=true\n");
    EXPECT_FALSE(autostart_enabled());

    set_autostart(true);
    EXPECT_EQ(read_file(user_entry()), ENTRY_ON);
}

// One reading case: the raw user entry, whether ENTRY_ON is written to the system-wide path, and
// the expected result of autostart_enabled.
struct StateCase {
    const char* name;
    std::optional<std::string> user_entry;  // bytes; nothing: no entry
    bool system_entry;
    bool enabled;
};

// Lets googletest print a case by its name in failure messages instead of by its raw bytes.
void PrintTo(const StateCase& c, std::ostream* out) {
    *out << c.name;
}

// The cases set out the reading rule. A user entry decides when it is present, and the system-wide
// one counts only when no user entry exists. Hidden=true counts anywhere in the text, even inside
// another key's value. Undecodable bytes are dropped before the search, so Hid\xff\xfeden joins
// into Hidden, while bytes that form a character keep the word apart. Hidden=false reads as on.
const StateCase STATE_CASES[] = {
    {"nothing", std::nullopt, false, false},
    {"system_wide_only", std::nullopt, true, true},
    {"user_entry", ENTRY_ON, false, true},
    {"hidden_user_entry", std::string(ENTRY_ON) + "Hidden=true\n", false, false},
    {"hidden_entry_hides_the_system_wide_one", std::string(ENTRY_ON) + "Hidden=true\n", true, false},
    {"user_entry_over_the_system_wide_one", ENTRY_ON, true, true},
    {"hidden_anywhere_in_the_text", "[Desktop Entry]\nX-Note=Hidden=true\n", false, false},
    {"undecodable_bytes_are_left_out",
     "[Desktop Entry]\nHid\xff\xfe"
     "den=true\n",
     false, false},
    {"undecodable_bytes_alone", "[Desktop Entry]\n\xff\xc3(Exec=velmora\n", false, true},
    {"a_character_breaks_the_word",
     "[Desktop Entry]\nHid\xc3\xa9"
     "den=true\n",
     false, true},
    {"other_value", "[Desktop Entry]\nHidden=false\n", false, true},
};

class AutostartState : public Autostart, public ::testing::WithParamInterface<StateCase> {};

TEST_P(AutostartState, ReadFromTheEntries) {
    const StateCase& c = GetParam();
    if (c.user_entry) {
        // root_.write takes a path relative to the root, so the absolute entry path is made
        // relative first.
        root_.write(user_entry().lexically_relative(root_.path()), *c.user_entry);
    }
    if (c.system_entry) {
        root_.write(system_entry().lexically_relative(root_.path()), ENTRY_ON);
    }
    EXPECT_EQ(autostart_enabled(user_entry(), system_entry()), c.enabled);
}

// Each instance is named after its case, which is why the case names are valid identifiers.
INSTANTIATE_TEST_SUITE_P(Entries, AutostartState, ::testing::ValuesIn(STATE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Autostart, UnwritableFolderReachesTheCaller) {
    // A file where the configuration folder belongs: even root cannot create the entry.
    root_.write("home/.config", "not a folder");

    // Switching on and switching off both write the file, so both must fail, and the error text
    // must name the .config path that blocked them.
    for (bool enabled : {true, false}) {
        try {
            set_autostart(enabled);
            ADD_FAILURE() << "set_autostart(" << enabled << ") did not fail";
        } catch (const std::system_error& error) {
            EXPECT_NE(std::string(error.what()).find(".config"), std::string::npos) << error.what();
        }
    }
    // After the failures, nothing reads as on.
    EXPECT_FALSE(autostart_enabled());
}

// ---- the rule at every start

TEST_F(Autostart, FirstStartOfTheInstalledProgramTurnsItOn) {
    // With no preference and no entry, an installed start registers, writes the on entry and
    // records autostart as true.
    EXPECT_EQ(apply_autostart_rule(true, registration()), AutostartRuleResult::registered);

    EXPECT_EQ(read_file(user_entry()), ENTRY_ON);
    EXPECT_EQ(load_preferences()["autostart"], true);
}

TEST_F(Autostart, UsersChoiceToTurnItOffStays) {
    set_autostart(false, user_entry());
    set_preference("autostart", false);

    // A false preference together with a hidden entry leaves both untouched.
    EXPECT_EQ(apply_autostart_rule(true, registration()), AutostartRuleResult::not_applied);

    EXPECT_EQ(read_file(user_entry()), std::string(ENTRY_ON) + "Hidden=true\n");
    EXPECT_EQ(load_preferences()["autostart"], false);
}

TEST_F(Autostart, RegistrationThatIsOnIsRefreshed) {
    // An older entry from a previous installation, still switched on.
    root_.write(user_entry().lexically_relative(root_.path()), "[Desktop Entry]\nExec=/old/velmora\n");
    set_preference("autostart", false);

    // An entry that reads as on wins over a false preference: it is rewritten with the current
    // content and the preference becomes true.
    EXPECT_EQ(apply_autostart_rule(true, registration()), AutostartRuleResult::registered);

    EXPECT_EQ(read_file(user_entry()), ENTRY_ON);
    EXPECT_EQ(load_preferences()["autostart"], true);
}

TEST_F(Autostart, SystemWideEntryLeadsToTheUsersOwnEntry) {
    root_.write(system_entry().lexically_relative(root_.path()), ENTRY_ON);
    set_preference("autostart", true);

    // Even though the system-wide entry already reads as on, the rule writes the user's own entry.
    EXPECT_EQ(apply_autostart_rule(true, registration()), AutostartRuleResult::registered);

    EXPECT_EQ(read_file(user_entry()), ENTRY_ON);
}

TEST_F(Autostart, DevelopmentRunNeverRegisters) {
    // A development run leaves no entry and no preference behind.
    EXPECT_EQ(apply_autostart_rule(false, registration()), AutostartRuleResult::not_applied);
    // This test program is a development build: neither call registers anything.
    EXPECT_FALSE(runs_as_installed_program());
    // Whatever its argument, apply_autostart_at_start gives not_applied here, where
    // runs_as_installed_program is false.
    EXPECT_EQ(apply_autostart_at_start(false), AutostartRuleResult::not_applied);
    EXPECT_EQ(apply_autostart_at_start(true), AutostartRuleResult::not_applied);

    EXPECT_FALSE(fs::exists(user_entry()));
    EXPECT_FALSE(load_preferences().contains("autostart"));
}

TEST_F(Autostart, FailedRegistrationAtStartIsOnlyLogged) {
    init_storage();
    root_.write("home/.config", "not a folder");

    // The blocked folder makes registration fail. The rule reports failed instead of throwing and
    // stores no preference.
    EXPECT_EQ(apply_autostart_rule(true, registration()), AutostartRuleResult::failed);

    EXPECT_FALSE(load_preferences().contains("autostart"));
    if (log_destination() != paths().LOG_FILE) {
        // The log goes to the first data folder of the process; ctest runs each case on its own.
        GTEST_SKIP() << "the activity log was directed to another test's folder";
    }
    std::string log = read_file(*log_destination());
    EXPECT_NE(log.find(" WARNING Cannot enable autostart: "), std::string::npos) << log;
}

// ---- which copy is the installed program

TEST(InstalledProgram, RecognisedByThePackagesFolder) {
    // Only /opt/velmora and folders below it count. A sibling whose name merely starts the same
    // way does not, nor does a path that leaves through .., another folder, or the test program's
    // own folder.
    EXPECT_TRUE(is_installed_program_dir("/opt/velmora"));
    EXPECT_TRUE(is_installed_program_dir("/opt/velmora/bin"));
    EXPECT_FALSE(is_installed_program_dir("/opt/velmora-dev"));
    EXPECT_FALSE(is_installed_program_dir("/opt/velmora/../elsewhere"));
    EXPECT_FALSE(is_installed_program_dir("/usr/local/bin"));
    EXPECT_FALSE(is_installed_program_dir(executable_dir()));
}

}  // namespace
}  // namespace velmora
