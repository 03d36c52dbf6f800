// The window tests run without a display.

#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
    // Set before QApplication: test discovery runs this binary without the test's environment.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
