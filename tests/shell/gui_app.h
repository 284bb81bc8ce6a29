#pragma once
// One QApplication for the whole test executable (offscreen platform, set by the test scripts).
#include <QApplication>
#include <gtest/gtest.h>

namespace eb::test {

class GuiAppEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (!QApplication::instance()) {
            static int argc = 1;
            static char name[] = "eb-test";
            static char* argv[] = {name, nullptr};
            app_ = new QApplication(argc, argv);
        }
    }
    void TearDown() override {
        delete app_;
        app_ = nullptr;
    }

private:
    QApplication* app_ = nullptr;
};

inline const bool kGuiAppRegistered = (::testing::AddGlobalTestEnvironment(new GuiAppEnvironment), true);

}  // namespace eb::test
