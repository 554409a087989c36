// One QApplication for every test of this binary (offscreen unless told otherwise).
#include <QApplication>
#include <gtest/gtest.h>

namespace {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // An explicitly set platform is kept.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // Static, because QApplication keeps referring to argc and argv.
        static int argc = 1;
        static char name[] = "view_tests";
        static char* argv[] = {name, nullptr};
        app_ = new QApplication(argc, argv);
    }
    void TearDown() override {
        delete app_;
        app_ = nullptr;
    }

private:
    QApplication* app_ = nullptr;
};

// Registration at static initialisation makes gtest run SetUp before the first test.
const auto* kEnv = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

} // namespace
