#pragma once
// "--selftest REPORT": the program checks itself without showing its window or running the event
// loop. The checks run in a fixed order with fixed names; the report holds one entry per check.

#include <filesystem>

#include "storage/selftest.h"

namespace velmora {

// Runs every check, in order, into `report`. Needs a QApplication.
void run_selftest_checks(SelfTestReport& report);

// The whole self-test: a QApplication (without a display it draws offscreen), every check, the
// report written to `report_path`. Returns the exit status: 0 when every check passed, else 1, and
// 1 when the report cannot be written.
int run_selftest(int& argc, char** argv, const std::filesystem::path& report_path);

// The checks that need the window toolkit.
bool qpdfwriter_draws_page();
bool qpixmap_from_image();
// Builds the main window as a normal start does (but for the autostart rule), hides it at once and
// destroys it: passes when the logo loaded and the navigation rail has its 10 items.
bool main_window_loads();

}  // namespace velmora
