// The real main window for a widget test, over a settings file in a folder of its own. Made with
// the test's fixture: the UI's thread state and the options start afresh, so the fixture's
// SetUp can set options before it opens the window. close() (from TearDown, before the fixture's
// own clean-up) closes it as the user would, which saves the settings and ends its threads.
#pragma once

#include "shared/CommandIds.h"
#include "shared/Options.h"
#include "app/ui/MainWindow.h"
#include "shared/ui/UiThread.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <memory>
#include <string>

namespace tarvelin::test {

class MainWindowUnderTest {
public:
    enum class Mode {
        AsSet,     // as the options (or the settings file) say
        Advanced,  // the list and every command button show
    };

    MainWindowUnderTest()
    {
        ui::resetUiForTests();
        options().resetToDefaults();
    }
    ~MainWindowUnderTest()
    {
        close();
        options().resetToDefaults();
    }
    MainWindowUnderTest(const MainWindowUnderTest&) = delete;
    MainWindowUnderTest& operator=(const MainWindowUnderTest&) = delete;

    // Builds the window (it reads the settings file), puts it in the mode and shows it.
    MainWindow& open(Mode mode = Mode::AsSet)
    {
        EXPECT_TRUE(m_dir.isValid()) << "no temporary folder for the settings file";
        window = std::make_unique<MainWindow>(settingsPath());
        if (mode == Mode::Advanced && !options().advanced())
            window->runCommand(cmd::kAdvanced);
        window->show();
        return *window;
    }

    void close()
    {
        if (window) {
            window->close();
            window.reset();
        }
    }

    std::string settingsPath() const { return QDir(m_dir.path()).filePath("TARVELIN.INI").toStdString(); }
    QString folder() const { return m_dir.path(); }

    std::unique_ptr<MainWindow> window;

private:
    QTemporaryDir m_dir;
};

}  // namespace tarvelin::test
