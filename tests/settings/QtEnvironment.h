// One QApplication for a GUI test program, made before the first test and gone before exit
// (a static one would outlive Qt's own globals).
#pragma once

#include <gtest/gtest.h>

#include <QApplication>

#include <memory>

namespace tarvelin::test {

class QtEnvironment final : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "tarvelin_settings_test";
        static char* argv[] = {name, nullptr};
        m_app = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QApplication> m_app;
};

// gtest owns registered environments.
[[maybe_unused]] inline ::testing::Environment* const kQtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace tarvelin::test
