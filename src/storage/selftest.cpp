#include "storage/selftest.h"

namespace velmora {

int run_selftest(const std::filesystem::path&) {
    // The checks are not built yet: no report, and a failing status so nothing mistakes this for a pass.
    return 1;
}

}  // namespace velmora
