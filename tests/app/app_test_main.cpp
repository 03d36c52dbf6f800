// The window tests run without a display, each process in folders of its own.

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>

#include "support/private_home.h"

int main(int argc, char** argv) {
    // Before QApplication, which reads HOME and XDG_RUNTIME_DIR.
    velmora::test::PrivateHome home;
    if (!home.made()) {
        std::fprintf(stderr, "cannot make the private folders of this test process\n");
        return 1;
    }
    // Set before QApplication: test discovery runs this binary without the test's environment.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
