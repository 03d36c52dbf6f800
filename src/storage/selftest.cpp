#include "storage/selftest.h"

namespace velmora {

int run_selftest(const std::filesystem::path&) {
    // The checks are not built yet: no report, and a failing status so nothing mistakes this for a pass.
    return 1;
}

std::optional<std::filesystem::path> selftest_report_path(const std::vector<std::string>& arguments) {
    if (arguments.size() >= 2 && arguments[0] == "--selftest") {
        return std::filesystem::path(arguments[1]);
    }
    return std::nullopt;
}

}  // namespace velmora
