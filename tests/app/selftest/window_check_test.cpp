// The self-test's window check inside the test process: the window it builds is gone when the check
// returns, its monitors are stopped, and an installed copy does not register autostart from it.

#include <QApplication>

#include "app/selftest/self_test.h"
#include "app/ui/icon_loader.h"
#include "platform/system_paths.h"
#include "storage/autostart.h"
#include "storage/json_file.h"
#include "storage/preferences.h"
#include "window_fixture.h"

namespace velmora::test {
namespace {

class SelfTestWindowCheck : public WindowTest {
  protected:
    SelfTestWindowCheck() {
        VelmoraSecure::installed_program = [] { return true; };
    }
    ~SelfTestWindowCheck() override {
        VelmoraSecure::self_test_mode = false;
        VelmoraSecure::installed_program = {};
    }

    static int main_windows() {
        int count = 0;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            count += qobject_cast<VelmoraSecure*>(widget) != nullptr;
        }
        return count;
    }
};

TEST_F(SelfTestWindowCheck, LeavesNoWindowAndRegistersNoAutostart) {
    // Its answer is the logo's: found beside the program when the build put it there. (The real
    // program, with and without the logo, is in selftest_program_test.cpp.)
    const auto resources = resource_dir();
    const bool logo_there = std::filesystem::exists(resources / LOGO_FILE) ||
                            std::filesystem::exists(resources / "velmora" / LOGO_FILE);
    EXPECT_EQ(main_window_loads(), logo_there);
    EXPECT_TRUE(VelmoraSecure::self_test_mode);
    EXPECT_EQ(main_windows(), 0);
    // The window's start-up ran (it stores the language) but not the autostart rule.
    Json preferences = load_preferences();
    EXPECT_EQ(json_string(preferences, "language"), "English");
    EXPECT_FALSE(preferences.contains("autostart"));
    EXPECT_FALSE(std::filesystem::exists(linux_autostart_entry()));

    // The same installed copy started normally registers itself, so the check above can fail.
    VelmoraSecure::self_test_mode = false;
    open_window();
    EXPECT_EQ(main_windows(), 1);
    EXPECT_TRUE(json_bool(load_preferences(), "autostart", false));
    EXPECT_TRUE(autostart_enabled());
}

}  // namespace
}  // namespace velmora::test
