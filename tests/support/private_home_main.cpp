// The main of every test program: each test process runs in folders of its own.

#include <gtest/gtest.h>

#include <cstdio>

#include "support/private_home.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    velmora::test::PrivateHome home;
    if (!home.made()) {
        std::fprintf(stderr, "cannot make the private folders of this test process\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
