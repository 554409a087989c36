#include <QApplication>

#include <gtest/gtest.h>

// The widget tests need one application object for the whole run, and never
// the user's display or clipboard (test discovery runs without ctest's
// environment).
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
