// The real main window for a widget test, over a settings file in a folder of its own. The UI's
// thread state starts afresh; a test sets what the window is built with in `setup` (its options
// before the settings file is read, its seams) before open(). close() (from TearDown, before
// the fixture's own clean-up) closes it as the user would, which saves the settings and ends
// its operations.
#pragma once

#include "app/CommandIds.h"
#include "app/ui/MainWindow.h"
#include "results/Columns.h"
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

    MainWindowUnderTest() { ui::startUi(); }
    ~MainWindowUnderTest() { close(); }
    MainWindowUnderTest(const MainWindowUnderTest&) = delete;
    MainWindowUnderTest& operator=(const MainWindowUnderTest&) = delete;

    // Builds the window (it reads the settings file), puts it in the mode and shows it.
    MainWindow& open(Mode mode = Mode::AsSet)
    {
        EXPECT_TRUE(m_dir.isValid()) << "no temporary folder for the settings file";
        WindowSetup made = setup;
        made.settingsPath = settingsPath();
        window = std::make_unique<MainWindow>(std::move(made));
        if (mode == Mode::Advanced && !window->options().advanced())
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

    WindowSetup setup;  // what open() builds the window with (its settings path aside)
    std::unique_ptr<MainWindow> window;

private:
    QTemporaryDir m_dir;
};

}  // namespace tarvelin::test
