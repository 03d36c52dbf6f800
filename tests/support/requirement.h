#pragma once
// What a test needs from the machine (root, an installed tool). On a developer's machine a test whose
// need is missing skips and says what it lacks; under CI (the variable CI set) it fails instead, so
// that a broken install step cannot pass as a run of skipped tests.

#include <gtest/gtest.h>

namespace velmora::test {

// CI is set and not empty.
bool in_ci();

// The process runs as root (never on Windows).
bool is_root();

}  // namespace velmora::test

// Skips the test (fails it under CI) when `condition` does not hold; `what` says what is missing.
#define VELMORA_REQUIRE(condition, what)                \
    do {                                                \
        if (!(condition)) {                             \
            if (::velmora::test::in_ci()) {             \
                FAIL() << "missing under CI: " << what; \
            } else {                                    \
                GTEST_SKIP() << what;                   \
            }                                           \
        }                                               \
    } while (0)

#define VELMORA_REQUIRE_ROOT(why) VELMORA_REQUIRE(::velmora::test::is_root(), "needs root: " << why)
