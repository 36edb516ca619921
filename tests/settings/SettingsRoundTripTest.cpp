// The settings survive a restart of the real main window, offscreen: mode, size, place, typed
// hosts, probe settings, the alerts' rules and column widths written by the close and read by the
// next start.
#include "app/CommandIds.h"
#include "results/Columns.h"
#include "shared/Options.h"
#include "app/ui/MainWindow.h"
#include "settings/ui/OptionsDialog.h"
#include "support/GuiTestEnvironment.h"

#include "TempDir.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace tarvelin {
namespace {

// Each test runs the window several times over one settings file. An earlier window lives in an
// inner block, so it has closed and been destroyed before the next one reads the file. Expected
// values are declared outside that block to outlive it.
class SettingsRoundTrip : public ::testing::Test {
protected:
    // A window over the settings file at path, with the options' defaults until it reads it.
    static WindowSetup over(const std::string& path)
    {
        WindowSetup setup;
        setup.settingsPath = path;
        return setup;
    }

    // Keeps the window's own order, so a comparison also checks how the hosts are sorted. Entries
    // with a tag other than 0 are left out.
    static std::vector<std::string> typedHosts(MainWindow& window)
    {
        std::vector<std::string> hosts;
        for (const HostEntry& e : window.hostEntries())
            if (e.tag == 0)
                hosts.push_back(e.text);
        return hosts;
    }
};

TEST_F(SettingsRoundTrip, EverythingComesBackAfterARestart)
{
    test::TempDir dir;
    const std::string path = dir.file("TARVELIN.INI");
    PixelRect placed;
    int column0 = 0;
    size_t entriesAtStart = 0;
    {
        MainWindow window(over(path));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        entriesAtStart = window.hostEntries().size();
        window.runCommand(cmd::kAdvanced);
        // The command is a toggle, so this confirms that the window started in simple mode and
        // went the intended way.
        ASSERT_TRUE(window.options().advanced());
        window.resize(720, 480);
        // A shift relative to the present place, so that the position to restore is not simply the
        // one a new window gets.
        window.move(window.pos() + QPoint(13, 7));
        QApplication::processEvents();

        window.state().rememberHost("192.0.2.7");
        window.state().rememberHost("host.example");
        window.state().rememberHost(window.hostEntries().back().text);  // a game server used: never saved

        OptionsDialog settings(&window, window.options());
        settings.numberField(OptionId::TTL)->setText("33");
        settings.numberField(OptionId::MaxTimeout)->setText("900");
        settings.reverseDnsBox()->setChecked(false);
        settings.skipFirstHopBox()->setChecked(true);
        settings.alertField(AlertField::SlowMs)->setText("120");
        settings.alertField(AlertField::LossWindow)->setText("300");
        settings.alertNotifyBox()->setChecked(false);
        // The dialog is neither shown nor run with exec(), which would block here. The click goes
        // straight to the button.
        QTest::mouseClick(settings.okButton(), Qt::LeftButton);

        window.setColumnWidth(0, 200);
        // Read back from the window, as is the geometry below, so the later comparison uses what
        // the window really had before closing.
        column0 = window.columnWidth(0);
        placed = window.restoredGeometry();
        window.close();  // the close sequence writes the file
    }
    ASSERT_FALSE(test::readFile(path).empty());

    MainWindow window(over(path));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Three hosts were remembered but only two may be added: the third repeats an entry already in
    // the list.
    EXPECT_EQ(window.hostEntries().size(), entriesAtStart + 2);
    // The host remembered later comes first.
    EXPECT_EQ(typedHosts(window), (std::vector<std::string>{"host.example", "192.0.2.7"}));
    const Options& options = window.options();
    EXPECT_TRUE(options.advanced());
    EXPECT_EQ(options.ttl(), 33);
    EXPECT_EQ(options.maxTimeout(), 900);
    EXPECT_EQ(options.miscFlags(), 1);
    EXPECT_EQ(options.skipFirst(), 2);
    // Starts from the default rules and changes two, so the comparison also fails if a rule left
    // alone in the dialog comes back altered.
    AlertRules rules;
    rules.slowMs = 120;
    rules.lossWindow = 300;
    EXPECT_EQ(options.alertRules(), rules);
    EXPECT_FALSE(options.alertNotify());

    // Sizes travel in dialog units and may lose up to one unit's worth of pixels.
    const DialogBase base = window.dialogBase();
    const PixelRect again = window.restoredGeometry();
    EXPECT_EQ(again.left, placed.left);
    EXPECT_EQ(again.top, placed.top);
    // A horizontal unit is a quarter of the base width, a vertical one an eighth of the base
    // height. With a base width of 8 the allowance is 8 / 4 + 1 = 3 pixels. The position above
    // must match exactly.
    EXPECT_NEAR(again.width, placed.width, base.width / 4 + 1);
    EXPECT_NEAR(again.height, placed.height, base.height / 8 + 1);
    EXPECT_NEAR(window.columnWidth(0), column0, base.width / 4 + 1);
}

// The advanced size has to pass through a run that closes in simple mode, when the window itself
// no longer has that size.
TEST_F(SettingsRoundTrip, SimpleModeKeepsTheAdvancedSizeForTheWayBack)
{
    test::TempDir dir;
    const std::string path = dir.file("TARVELIN.INI");
    QSize advancedSize;
    {
        MainWindow window(over(path));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.runCommand(cmd::kAdvanced);
        window.resize(700, 460);
        QApplication::processEvents();
        // Taken after the events are handled, since size limits may keep the window from being
        // exactly 700 by 460.
        advancedSize = window.size();
        window.close();
    }
    {
        MainWindow window(over(path));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(window.options().advanced());
        window.runCommand(cmd::kAdvanced);  // simple mode: the window shrinks
        QApplication::processEvents();
        ASSERT_FALSE(window.options().advanced());
        window.close();
    }
    MainWindow window(over(path));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_FALSE(window.options().advanced());
    window.runCommand(cmd::kAdvanced);
    QApplication::processEvents();
    const DialogBase base = window.dialogBase();
    // Two closes lie in between, yet the allowance is still for one conversion. At a base width of
    // 8, losing a 2-pixel unit at each close would give 4 and fail against 3.
    EXPECT_NEAR(window.width(), advancedSize.width(), base.width / 4 + 1);
    EXPECT_NEAR(window.height(), advancedSize.height(), base.height / 8 + 1);
}

}  // namespace
}  // namespace tarvelin
