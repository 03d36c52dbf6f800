#pragma once

#include <filesystem>

namespace velmora {

// The headless self-check started with "--selftest PATH": writes its JSON report to `report` and
// returns the exit status (0 when every check passed).
int run_selftest(const std::filesystem::path& report);

}  // namespace velmora
