/*
 * Answers the two questions the test requirement macros ask: whether the CI variable holds a
 * value, and whether the process runs as root.
 */
#include "support/requirement.h"

#ifndef _WIN32
#include <unistd.h>
#endif

#include <cstdlib>

namespace velmora::test {

bool in_ci() {
    const char* value = std::getenv("CI");
    return value && *value;
}

bool is_root() {
#ifdef _WIN32
    return false;
#else
    return ::geteuid() == 0;
#endif
}

}  // namespace velmora::test
