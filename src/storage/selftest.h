#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

// The headless self-check started with "--selftest PATH": writes its JSON report to `report` and
// returns the exit status (0 when every check passed).
int run_selftest(const std::filesystem::path& report);

// The report path when the command line asks for the self-test: at least two arguments after the
// program name, the first exactly "--selftest". Any other command line opens the window.
std::optional<std::filesystem::path> selftest_report_path(const std::vector<std::string>& arguments);

}  // namespace velmora
