// The main window offscreen: both modes and the switch between them, the layout, the keys that
// must close nothing, the command table's own commands, the row menu, the host information
// window, and the window's state and results written from other threads.
#include "app/CommandIds.h"
#include "app/ui/CommandBar.h"
#include "results/Columns.h"
#include "shared/Options.h"
#include "shared/StringTable.h"
#include "app/ui/ColumnWidths.h"
#include "shared/ui/DialogMetrics.h"
#include "shared/ui/HostInfoDialog.h"
#include "app/ui/MainWindow.h"
#include "app/ui/ResultList.h"
#include "app/ui/RowMenu.h"
#include "shared/ui/UiThread.h"
#include "support/ResultRows.h"
#include "support/GuiTestEnvironment.h"
#include "support/ShownList.h"

#include <QAbstractItemView>
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <set>
#include <thread>

namespace tarvelin {
namespace {

using test::pumpEvents;
using test::pumpUntil;

// Drives real MainWindow and CommandBar objects through the Qt event loop and compares the widgets
// with the state behind them. A test runs a command or writes to WindowState or the ResultsTable,
// lets a frame happen by pumping events or forces one with refreshNow(), and then reads the
// widgets; reads of the state itself need no frame. The base fixture gives each test a settings
// file in its own temporary directory and a Desktop whose callbacks replace the browser and the
// row menu's picking. Tests that ping or trace stay on the loopback address and wait with a time
// limit, since their results come from other threads.
constexpr int kAdvancedOnlyButtons[] = {cmd::kDnsLookup, cmd::kWhois, cmd::kPing, cmd::kTraceroute, cmd::kPoll};

class MainWindowTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp() keeps the test body from running, so no window ever starts with a
    // settings path in a directory that could not be made.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // advancedValue: the Advanced setting the window starts with (any non-zero is Advanced).
    // The window gets the test's desktop and a settings file of the test's own.
    std::unique_ptr<MainWindow> makeWindow(uint16_t advancedValue)
    {
        auto window = std::make_unique<MainWindow>(setupFor(advancedValue));
        window->show();
        // Visibility, layout and sizes settle only once the show and resize events are served; the
        // geometry checks would otherwise read values from before the first layout.
        pumpEvents();
        return window;
    }

    WindowSetup setupFor(uint16_t advancedValue)
    {
        WindowSetup setup;
        setup.settingsPath = settingsPath();
        setup.options.set(OptionId::Advanced, advancedValue);
        // Callbacks are handed over together with the setup, so a test fills in m_desktop before
        // it calls makeWindow().
        setup.desktop = m_desktop;
        return setup;
    }

    // The path stays the same for the whole test. Windows made one after the other therefore share
    // one file, which is how a test can check what a later start finds.
    std::string settingsPath() const { return (m_dir.path() + QStringLiteral("/TARVELIN.INI")).toStdString(); }

    // Gives an empty list when the window's menu widget is no menu bar, so a missing menu shows up
    // as a failed comparison and not as a crash.
    static QStringList menuTitles(const MainWindow& w)
    {
        QStringList titles;
        if (const auto* bar = qobject_cast<const QMenuBar*>(w.menuWidget())) {
            for (const QAction* a : bar->actions())
                titles << a->text();
        }
        return titles;
    }

    // Brings a nested widget's rectangle into the window's coordinates so that widgets with
    // different parents can be compared. QRect::right() and bottom() name the last pixel inside,
    // which is where the "+ 1" in the layout checks comes from.
    static QRect inWindow(const MainWindow& w, const QWidget* child)
    {
        return QRect(child->mapTo(&w, QPoint(0, 0)), child->size());
    }

    // Checks everything that depends on the mode. The ASSERTs in here leave only this helper; the
    // calling test runs on after a failure.
    static void expectMode(const MainWindow& w, bool advanced)
    {
        SCOPED_TRACE(advanced ? "Advanced mode" : "simple mode");
        EXPECT_EQ(menuTitles(w), advanced ? QStringList({"&File", "&Edit", "&View", "&Options", "&About"})
                                          : QStringList({"&File", "&Options", "&About"}));
        ASSERT_NE(w.menuAction(cmd::kExit), nullptr);
        EXPECT_EQ(w.menuAction(cmd::kExit)->text(), "E&xit");
        ASSERT_NE(w.menuAction(cmd::kAdvanced), nullptr);
        EXPECT_EQ(w.menuAction(cmd::kAdvanced)->text(), "&Advanced");
        EXPECT_EQ(w.menuAction(cmd::kAdvanced)->isChecked(), advanced);
        ASSERT_NE(w.menuAction(cmd::kAbout), nullptr);
        // No submenu hangs on About: choosing it in the menu bar runs the command directly.
        EXPECT_EQ(w.menuAction(cmd::kAbout)->menu(), nullptr);  // an item of its own
        // Items of menus the mode does not show have no action at all: menuAction() returns null
        // for them, not a disabled or hidden action. Callers need a null test before using one, as
        // the branch below does.
        EXPECT_EQ(w.menuAction(cmd::kCopy) != nullptr, advanced);
        EXPECT_EQ(w.menuAction(cmd::kSettings) != nullptr, advanced);
        if (advanced) {
            EXPECT_EQ(w.menuAction(cmd::kCopy)->text(), "&Copy");
            EXPECT_EQ(w.menuAction(cmd::kSettings)->text(), "&Settings...");
        }

        EXPECT_TRUE(w.button(cmd::kLinkTest)->isVisible());
        EXPECT_TRUE(w.button(cmd::kWebSite)->isVisible());
        EXPECT_TRUE(w.hostBox()->isVisible());
        for (int command : kAdvancedOnlyButtons)
            EXPECT_EQ(w.button(command)->isVisible(), advanced) << command;
        EXPECT_EQ(w.resultList()->isVisible(), advanced);
        EXPECT_EQ(w.progressBar()->isVisible(), !advanced);
        ASSERT_NE(w.statusLine(), nullptr);
        EXPECT_EQ(w.statusLine()->isSizeGripEnabled(), advanced);

        // Simple mode: fixed size, no maximise box.
        EXPECT_EQ(w.minimumSize() == w.maximumSize(), !advanced);
        // The maximise box has to go with the size limits: a window whose minimum equals its
        // maximum has no larger size to go to.
        EXPECT_EQ(w.windowFlags().testFlag(Qt::WindowMaximizeButtonHint), advanced);
    }

    // Deletes the directory with the settings file when the fixture goes. The windows are local to
    // the test bodies, so they are gone by then.
    QTemporaryDir m_dir;
    Desktop m_desktop;  // what the windows made by makeWindow() open, show and announce
};

// ---- Start and modes --------------------------------------------------------------------------

TEST_F(MainWindowTest, StartsInSimpleModeWithOneRowAndProgressBar)
{
    auto w = makeWindow(0);
    expectMode(*w, false);
    EXPECT_EQ(w->windowTitle(), "Myrefall Trace Utility");
    EXPECT_FALSE(w->windowIcon().isNull());
    EXPECT_EQ(w->statusText(), text::kStartMessage);

    // Link Test button, HostBox and web-site button side by side in one row.
    const QRect link = inWindow(*w, w->button(cmd::kLinkTest));
    const QRect host = inWindow(*w, w->hostBox());
    const QRect web = inWindow(*w, w->button(cmd::kWebSite));
    EXPECT_LT(link.right(), host.left());
    EXPECT_LT(host.right(), web.left());
    // Centres are compared with two pixels to spare, because the widgets differ in height and
    // halving an odd height rounds.
    EXPECT_NEAR(link.center().y(), host.center().y(), 2);
    EXPECT_NEAR(link.center().y(), web.center().y(), 2);
    EXPECT_EQ(web.width(), w->button(cmd::kWebSite)->sizeHint().width());

    // The progress bar under them, ending one separator width right of the web-site button;
    // the StatusLine under it; the window just wide and tall enough.
    const QRect toolbar = inWindow(*w, w->toolBar());
    const QRect progress = inWindow(*w, w->progressBar());
    const QRect status = inWindow(*w, w->statusLine());
    // Asked from the toolbar's own style, as the width of a separator differs between styles and a
    // fixed number would hold for one of them only.
    const int separator = w->toolBar()->style()->pixelMetric(QStyle::PM_ToolBarSeparatorExtent, nullptr, w->toolBar());
    EXPECT_EQ(progress.left(), 0);
    EXPECT_GE(progress.top(), toolbar.bottom());
    // Both sides are the first pixel after a widget. With a button ending at pixel 399 and a
    // separator of 8, the bar has to end at pixel 407, so that 407 + 1 equals 399 + 1 + 8.
    EXPECT_EQ(progress.right() + 1, web.right() + 1 + separator);
    EXPECT_EQ(progress.height(), dialogSize(150, 10).height());
    EXPECT_GE(status.top(), progress.bottom() + 1);
    EXPECT_LE(status.top(), progress.bottom() + 3);
    // Two more pixels follow the bar's end, but the toolbar's size hint wins when it is wider, so
    // that no button has to go into the overflow menu.
    EXPECT_EQ(w->width(), std::max(progress.right() + 1 + 2, w->toolBar()->sizeHint().width()));
    EXPECT_EQ(status.bottom(), w->height() - 1);
}

// Starts with 2 rather than 1, so a comparison with 1 anywhere in the start-up path would fail
// here. The switch afterwards stores 0; it does not step or invert the number that was there.
TEST_F(MainWindowTest, StartsInAdvancedModeForAnyNonZeroValue)
{
    auto w = makeWindow(2);
    expectMode(*w, true);
    EXPECT_EQ(w->statusText(), text::kStartMessage);
    // The starting size is given in dialog units and converted by dialogSize(), so the pixels
    // depend on the font and are not written down here.
    EXPECT_EQ(w->size(), dialogSize(421, 193));
    const QAbstractItemModel* model = w->resultList()->model();
    EXPECT_EQ(model->columnCount(), 10);
    EXPECT_EQ(model->headerData(7, Qt::Horizontal).toString(), "Ping best/worst");
    EXPECT_EQ(model->headerData(8, Qt::Horizontal).toString(), "Jitter");
    EXPECT_EQ(model->headerData(9, Qt::Horizontal).toString(), "Network");
    // At least the width the list has always had, and wide enough for a name and the lamp.
    EXPECT_GE(w->columnWidth(0), dialogSize(84, 0).width());
    EXPECT_GE(w->columnWidth(0), defaultColumnWidth(0, w->resultList()->font(), columnPadding(*w->resultList())));

    // The first Advanced command switches to simple mode.
    w->runCommand(cmd::kAdvanced);
    EXPECT_EQ(w->options().get(OptionId::Advanced), 0);
    expectMode(*w, false);
}

// Width and Height in the file are dialog units while Left and Top are pixels, so 400 by 250 goes
// through dialogSize() and 100 and 140 come back unchanged. Both modes are tried because a window
// starting in simple mode has a fixed size of its own and must still remember the Advanced size
// from the file.
TEST_F(MainWindowTest, PlaceFromTheSettingsFileComesBackToThePixel)
{
    for (const char* advanced : {"0", "1"}) {
        SCOPED_TRACE(advanced);
        QFile file(QString::fromStdString(settingsPath()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray("[Options]\nWidth=400\nHeight=250\nLeft=100\nTop=140\nAdvanced=") + advanced + "\n");
        // Closed before the window is made; until then the text may still sit in QFile's buffer
        // and the window would read an empty file.
        file.close();
        WindowSetup setup;  // the options' defaults: the file alone decides
        setup.settingsPath = settingsPath();
        MainWindow w(std::move(setup));
        w.show();
        pumpEvents();
        const PixelRect placed = w.restoredGeometry();
        EXPECT_EQ(placed.left, 100);
        EXPECT_EQ(placed.top, 140);
        EXPECT_EQ(w.advancedRect().size(), dialogSize(400, 250));
    }
}

TEST_F(MainWindowTest, ModeSwitchKeepsStatusTextPlaceAndAdvancedSize)
{
    // The size set here belongs to Advanced mode. While simple mode is shown it survives only in
    // advancedRect(), and the second switch has to bring back exactly 720 by 410 at the same
    // place.
    auto w = makeWindow(1);
    w->resize(720, 410);
    pumpEvents();
    const QPoint place = w->pos();
    // Written through the state and not by a command, so the text is one that neither mode's start
    // would produce; seeing it again proves the switch did not reset the status line.
    w->state().setStatusText("Ping Success");

    w->runCommand(cmd::kAdvanced);
    pumpEvents();
    expectMode(*w, false);
    EXPECT_EQ(w->statusText(), "Ping Success");
    EXPECT_EQ(w->advancedRect().size(), QSize(720, 410));
    EXPECT_EQ(w->pos(), place);

    w->runCommand(cmd::kAdvanced);
    pumpEvents();
    expectMode(*w, true);
    EXPECT_EQ(w->statusText(), "Ping Success");
    EXPECT_EQ(w->size(), QSize(720, 410));
    EXPECT_EQ(w->pos(), place);
}

// A wider window gives its room to the HostBox and the list's last column; at its least size the
// HostBox and every button still show, in both modes.
TEST_F(MainWindowTest, HostBoxAndLastColumnGrowWithTheWindowDownToAMinimumSize)
{
    auto w = makeWindow(0);
    // Simple mode's size and box width are noted first, because the end of the test returns to
    // simple mode and expects the very same numbers.
    const QSize simpleSize = w->size();
    const int simpleBox = w->hostBox()->width();
    const int last = column::kListCount - 1;  // the Network column
    // The column's own width, as opposed to the width the view draws: the last column is stretched
    // to fill the list, and the two are compared again after the window has grown.
    const int ownLast = w->columnWidth(last);
    EXPECT_EQ(w->minimumSize(), w->maximumSize()) << "simple mode keeps its fixed size";

    w->runCommand(cmd::kAdvanced);
    pumpEvents();
    // Goes to the limit the window itself reports instead of a fixed number, so the check follows
    // the font and the style.
    w->resize(w->minimumSize());
    pumpEvents();
    const QSize least = w->minimumSize();
    EXPECT_GT(least.height(), w->menuWidget()->height() + w->toolBar()->height());
    EXPECT_GE(w->hostBox()->width(), simpleBox) << "the HostBox keeps at least its simple-mode width";
    // Tests that each button is visible and that its right edge, in window coordinates, lies
    // within the window. A toolbar that is too narrow moves buttons into its overflow, where they
    // are no longer visible.
    const auto expectAllShown = [&] {
        EXPECT_TRUE(w->hostBox()->isVisible());
        for (int command : cmd::kCommandButtons) {
            QToolButton* b = w->button(command);
            EXPECT_TRUE(b->isVisible()) << command;
            EXPECT_LE(b->mapTo(w.get(), QPoint(b->width(), 0)).x(), w->width()) << command;
        }
        QToolButton* web = w->button(cmd::kWebSite);
        EXPECT_TRUE(web->isVisible());
        EXPECT_LE(web->mapTo(w.get(), QPoint(web->width(), 0)).x(), w->width());
    };
    expectAllShown();
    w->resize(least - QSize(200, 200));  // refused: the minimum holds
    pumpEvents();
    EXPECT_EQ(w->size(), least);

    const int boxBefore = w->hostBox()->width();
    const int lastBefore = w->resultList()->columnWidth(last);
    w->resize(least.width() + 500, least.height() + 100);
    pumpEvents();
    // Of the 500 pixels added, at least 400 have to reach the box; the rest leaves room for the
    // toolbar's own spacing.
    EXPECT_GE(w->hostBox()->width(), boxBefore + 400) << "the HostBox takes the toolbar's new room";
    expectAllShown();
    QTreeView* list = w->resultList();
    int columns = 0;
    for (int c = 0; c < column::kListCount; ++c)
        columns += list->columnWidth(c);
    // An exact sum: a shortfall would leave a strip without a column at the right, an excess would
    // bring a horizontal scroll bar.
    EXPECT_EQ(columns, list->viewport()->width()) << "the last column reaches the list's right edge";
    EXPECT_GT(list->columnWidth(last), lastBefore);
    // The stretched width must not be taken for the user's choice. If it were stored, the width
    // saved would depend on how wide the window happened to be.
    EXPECT_EQ(w->columnWidth(last), ownLast) << "the settings keep the column's own width";

    // Back to simple mode: the same fixed size and HostBox as before.
    w->runCommand(cmd::kAdvanced);
    pumpEvents();
    EXPECT_EQ(w->size(), simpleSize);
    EXPECT_EQ(w->hostBox()->width(), simpleBox);
}

TEST_F(MainWindowTest, MaximisedAdvancedWindowIsRestoredBeforeSimpleMode)
{
    auto w = makeWindow(1);
    w->resize(700, 400);
    pumpEvents();
    // Noted before maximising. This is the rectangle that advancedRect() must hold later;
    // remembering the maximised one would make the next Advanced window fill the screen as an
    // ordinary window.
    const QRect normal = w->geometry();
    w->showMaximized();
    // The window system may grant the state later than the call returns, so the test waits for it
    // before switching.
    ASSERT_TRUE(pumpUntil([&] { return w->isMaximized(); }));

    w->runCommand(cmd::kAdvanced);
    pumpEvents();
    // The maximised state has to be left before the fixed size of simple mode is applied, or the
    // window would keep the screen's size.
    EXPECT_FALSE(w->isMaximized());
    expectMode(*w, false);
    EXPECT_EQ(w->advancedRect(), normal);

    w->runCommand(cmd::kAdvanced);
    pumpEvents();
    EXPECT_EQ(w->size(), normal.size());
}

TEST_F(MainWindowTest, ResultListFillsBodyDownToOnePixelAboveStatusLine)
{
    auto w = makeWindow(1);
    // The list is measured after growing and after shrinking, so a layout that only follows one
    // direction is noticed.
    for (const QSize size : {QSize(800, 500), QSize(650, 300)}) {
        w->resize(size);
        pumpEvents();
        const QRect list = inWindow(*w, w->resultList());
        const QRect toolbar = inWindow(*w, w->toolBar());
        const QRect status = inWindow(*w, w->statusLine());
        EXPECT_EQ(list.left(), 0);
        EXPECT_EQ(list.width(), status.width());
        EXPECT_GE(list.top(), toolbar.bottom() + 1);
        // bottom() is the list's last pixel row. If that is 450, row 451 is the gap and the status
        // line starts at 452, hence + 2.
        EXPECT_EQ(list.bottom() + 2, status.top()) << "a 1-pixel gap above the StatusLine";
    }
}

// ---- Keys and commands ------------------------------------------------------------------------

TEST_F(MainWindowTest, EnterAndEscapeCloseNothing)
{
    auto w = makeWindow(1);
    // With no host in the box, a key press that did start a command would have nothing to look up.
    // Return goes to the list instead of the box, where it is the key of the main command.
    w->hostBox()->setEditText(QString());
    w->hostBox()->lineEdit()->setFocus();
    QTest::keyClick(w->hostBox()->lineEdit(), Qt::Key_Escape);
    QTest::keyClick(w.get(), Qt::Key_Escape);
    QTest::keyClick(w->resultList(), Qt::Key_Return);
    pumpEvents();
    // Still being visible is not enough: the unchanged start message shows that no command ran
    // either.
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->statusText(), text::kStartMessage);

    // The ids of the Enter and Escape keys of a dialog are no commands here either.
    w->runCommand(1);
    w->runCommand(2);
    pumpEvents();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->statusText(), text::kStartMessage);
}

// ---- Keyboard ---------------------------------------------------------------------------------

// The toolbar in a window of its own, its commands written down instead of run.
class CommandKeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The callback takes the place of the window's command handling: it only logs the id, so
        // these tests need no engine and touch no network.
        m_bar = new CommandBar(&m_window, m_state, [this](int command) { m_ran.push_back(command); });
        m_window.resize(1000, 200);  // room for every button: none goes into the toolbar's overflow
        m_window.show();
        m_window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window)) << "shortcuts need an active window";
        // The edit field gets the focus because that is where a user's keys arrive; the shortcuts
        // must work from there without leaving a letter behind.
        m_bar->hostBox()->lineEdit()->setFocus();
        m_bar->hostBox()->setEditText(QStringLiteral("pacific.myrefall.example"));
        pumpEvents();
    }

    // Returns the commands one key press started, in order. The log is emptied first and returned
    // whole, so a key that runs its command twice shows as two entries and fails the comparison.
    std::vector<int> press(Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        m_ran.clear();
        QTest::keyClick(m_bar->hostBox()->lineEdit(), key, modifiers);
        pumpEvents();
        return m_ran;
    }

    QMainWindow m_window;
    WindowState m_state;
    CommandBar* m_bar = nullptr;
    std::vector<int> m_ran;
};

struct KeyCase {
    int command;
    Qt::Key key;
    bool inSimpleMode;  // its button shows in simple mode
};
// Kept apart from CommandBar::shortcut() on purpose of comparison: the test checks that function
// against this table and then presses the keys as well, so a shortcut that is announced but not
// connected fails.
constexpr KeyCase kKeyCases[] = {
    {cmd::kLinkTest, Qt::Key_L, true},    {cmd::kDnsLookup, Qt::Key_D, false}, {cmd::kWhois, Qt::Key_W, false},
    {cmd::kPing, Qt::Key_P, false},       {cmd::kTraceroute, Qt::Key_T, false}, {cmd::kPoll, Qt::Key_R, false},
    {cmd::kWebSite, Qt::Key_H, true}};

TEST_F(CommandKeysTest, EnterStartsTheModesMainCommandAndEveryCommandHasItsKeys)
{
    const QString typed = QStringLiteral("pacific.myrefall.example");
    for (const bool advanced : {false, true}) {
        SCOPED_TRACE(advanced ? "Advanced mode" : "simple mode");
        m_bar->setAdvanced(advanced);
        pumpEvents();
        EXPECT_EQ(press(Qt::Key_Return, Qt::NoModifier), std::vector<int>{advanced ? cmd::kPing : cmd::kLinkTest});
        // Qt reports the main Return key and the keypad's Enter as two different keys, the second
        // with a keypad modifier, so handling one does not cover the other.
        EXPECT_EQ(press(Qt::Key_Enter, Qt::KeypadModifier),
                  std::vector<int>{advanced ? cmd::kPing : cmd::kLinkTest});
        for (const KeyCase& c : kKeyCases) {
            SCOPED_TRACE(c.command);
            const QKeySequence keys(Qt::AltModifier | c.key);
            EXPECT_EQ(CommandBar::shortcut(c.command), keys);
            // The tooltip is the only place where the toolbar names its keys, so it has to end
            // with the same sequence in the platform's spelling.
            EXPECT_TRUE(m_bar->button(c.command)->toolTip().endsWith(" (" + keys.toString(QKeySequence::NativeText) + ")"))
                << m_bar->button(c.command)->toolTip().toStdString();
            // A button simple mode hides takes its keys without running.
            const std::vector<int> expected = advanced || c.inSimpleMode ? std::vector<int>{c.command}
                                                                         : std::vector<int>{};
            EXPECT_EQ(press(c.key, Qt::AltModifier), expected);
        }
        // Covers the hidden buttons' keys too. Were their shortcuts switched off along with the
        // buttons, the key press would fall through to the edit field.
        EXPECT_EQ(m_bar->hostBox()->currentText(), typed) << "no key typed into the box";
    }
}

TEST_F(CommandKeysTest, AltLettersNeverReachTheHostBoxAndDisabledCommandsDoNotRun)
{
    m_bar->setAdvanced(true);
    pumpEvents();
    const QString typed = m_bar->hostBox()->currentText();
    // Every letter, commands' or not (the menu bar is the window's, not this one's).
    for (int key = Qt::Key_A; key <= Qt::Key_Z; ++key)
        QTest::keyClick(m_bar->hostBox()->lineEdit(), Qt::Key(key), Qt::AltModifier);
    pumpEvents();
    EXPECT_EQ(m_bar->hostBox()->currentText(), typed);
    // The set drops repeats, so this counts different commands: seven of the 26 letters belong to
    // a command, and the other 19 must add nothing. How often each one ran is not tested here.
    EXPECT_EQ(std::set<int>(m_ran.begin(), m_ran.end()).size(), 7U) << ::testing::PrintToString(m_ran) << " the seven commands' keys ran them, the other letters nothing";

    m_state.enableCommandButtons(false);
    // No window is behind this bar to draw frames, so a change of the state reaches the buttons
    // only when its view is handed over explicitly.
    m_bar->show(m_state.view());
    // Both routes to Ping are tried, its own keys and Enter, since Advanced mode's Enter must
    // respect the disabled button as well.
    EXPECT_EQ(press(Qt::Key_P, Qt::AltModifier), std::vector<int>{});
    EXPECT_EQ(press(Qt::Key_Return, Qt::NoModifier), std::vector<int>{});
    EXPECT_EQ(m_bar->hostBox()->currentText(), typed);

    // Plain letters still type, and Alt+Down still opens the list.
    QTest::keyClicks(m_bar->hostBox()->lineEdit(), QStringLiteral("x"));
    EXPECT_EQ(m_bar->hostBox()->currentText(), typed + "x");
    // A combo box without entries opens no list, so one is needed before Alt+Down can show
    // anything.
    m_bar->hostBox()->addItem(QStringLiteral("atlantic.myrefall.example"));
    QTest::keyClick(m_bar->hostBox()->lineEdit(), Qt::Key_Down, Qt::AltModifier);
    EXPECT_TRUE(pumpUntil([&] { return m_bar->hostBox()->view()->isVisible(); }, std::chrono::seconds(5)));
    // Closed again, because an open popup would keep grabbing input while the fixture is being
    // taken down.
    m_bar->hostBox()->hidePopup();
}

// Every stop of the toolbar shows that it has the keyboard focus.
TEST_F(CommandKeysTest, EveryToolbarStopShowsTheFocus)
{
    m_bar->setAdvanced(true);
    pumpEvents();
    for (int command : {cmd::kLinkTest, cmd::kDnsLookup, cmd::kWhois, cmd::kPing, cmd::kTraceroute, cmd::kPoll,
                        cmd::kWebSite}) {
        SCOPED_TRACE(command);
        QToolButton* b = m_bar->button(command);
        // Focus goes back to the edit field before each button, so the first picture shows the
        // button without focus even right after the previous round.
        m_bar->hostBox()->lineEdit()->setFocus(Qt::TabFocusReason);
        pumpEvents();
        const QImage without = b->grab().toImage();
        // The Tab reason makes Qt treat the focus as reached by keyboard; many styles draw their
        // focus mark only then.
        b->setFocus(Qt::TabFocusReason);
        pumpEvents();
        ASSERT_TRUE(b->hasFocus());
        // Compares pixels, not a property: hasFocus() above would be true even for a button that
        // draws no mark.
        EXPECT_NE(b->grab().toImage(), without) << "no focus mark";
    }
}

TEST_F(MainWindowTest, EnterAndTheKeysRunTheCommandsOfTheWindow)
{
    // Loopback only. Advanced mode: Enter pings, Alt+P pings; the letters never reach the box,
    // so no name with them joins the history.
    auto w = makeWindow(1);
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    QLineEdit* edit = w->hostBox()->lineEdit();
    edit->setFocus();
    w->hostBox()->setEditText(QStringLiteral("127.0.0.1"));
    // Both ways to start Ping go through the same steps, one after the other, in the same window.
    for (const auto& [key, modifiers] : {std::pair{Qt::Key_Return, Qt::KeyboardModifiers(Qt::NoModifier)},
                                         std::pair{Qt::Key_P, Qt::KeyboardModifiers(Qt::AltModifier)}}) {
        SCOPED_TRACE(QKeySequence(key | modifiers).toString().toStdString());
        // The previous round's text has to go, as the wait below takes any non-empty status for
        // the end of the command; old text could satisfy it at once.
        w->state().setStatusText("");
        // Emptied so that exactly one row is expected in both rounds, whichever key started the
        // ping.
        w->engine().clearResults();
        QTest::keyClick(edit, key, modifiers);
        ASSERT_TRUE(pumpUntil([&] { return !w->commandRunning() && !w->statusText().empty(); }));
        w->refreshNow();
        ASSERT_EQ(w->rowCount(), 1);
        // Cells keep the blank that ends each column in the row text, so the address compares with
        // it included.
        EXPECT_EQ(w->cell(0, column::kAddress), "127.0.0.1 ");
    }
    EXPECT_EQ(w->hostBox()->currentText(), "127.0.0.1");
    for (int i = 0; i < w->hostBox()->count(); ++i)
        EXPECT_TRUE(w->hostBox()->itemText(i) != "127.0.0.1p") << "a letter typed into the box";

    // Simple mode: Enter starts the Link Test, Alt+L (the Stop Test button's key) stops it.
    w->runCommand(cmd::kAdvanced);
    pumpEvents();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    edit->setFocus();
    w->hostBox()->setEditText(QStringLiteral("localhost"));
    QTest::keyClick(edit, Qt::Key_Return);
    // The Link Test button changes its picture to Stop Test while the test runs. The condition
    // draws a frame itself, so the wait sees the change as soon as the state has it.
    ASSERT_TRUE(pumpUntil([&] {
        w->refreshNow();
        return w->buttonImage(cmd::kLinkTest) == image::kStopTest;
    }));
    EXPECT_TRUE(w->button(cmd::kLinkTest)->toolTip().endsWith("(Alt+L)"));
    // Under way: the bar fills as echoes come back.
    pumpUntil([&] {
        // The result of this wait is not checked: it only gives the bar up to five seconds to
        // fill, so that the stop below normally meets a bar that is partly full.
        w->refreshNow();
        return w->progressBar()->value() > w->progressBar()->minimum();
    }, std::chrono::seconds(5));
    // Sent to the window and not to the edit field: the shortcut has to work wherever the focus
    // is.
    QTest::keyClick(w.get(), Qt::Key_L, Qt::AltModifier);
    EXPECT_TRUE(pumpUntil([&] {
        w->refreshNow();
        return w->buttonImage(cmd::kLinkTest) == image::kLinkTest;
    }));
    EXPECT_EQ(w->statusText(), "Link Test stopped");
    w->refreshNow();
    // The bar has to fall back to its minimum; whatever part was filled when the test stopped must
    // not remain as if it were a result.
    EXPECT_EQ(w->progressBar()->value(), w->progressBar()->minimum()) << "a stopped test leaves the bar empty";
}

TEST_F(MainWindowTest, ToolbarButtonsCarryCaptionsTooltipsAndStates)
{
    auto w = makeWindow(1);
    struct ButtonCase {
        int command;
        const char* caption;
        int tooltipId;
    };
    // The tooltip ids run from 20000 to 20005 in the order of the buttons. The expected text is
    // the table's string followed by the shortcut in parentheses.
    const ButtonCase cases[] = {{cmd::kLinkTest, "Link test", 20000}, {cmd::kDnsLookup, "DNS", 20001},
                                {cmd::kWhois, "Whois", 20002},        {cmd::kPing, "Ping", 20003},
                                {cmd::kTraceroute, "Trace route", 20004}, {cmd::kPoll, "Poll", 20005}};
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.caption);
        QToolButton* b = w->button(c.command);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->accessibleName(), c.caption);
        EXPECT_EQ(b->toolTip().toStdString(),
                  std::string(loadString(c.tooltipId)) + " (" +
                      CommandBar::shortcut(c.command).toString(QKeySequence::NativeText).toStdString() + ")");
        EXPECT_TRUE(w->state().isButtonEnabled(c.command));
    }
    EXPECT_EQ(w->button(cmd::kWebSite)->accessibleName(), "HomePage");
    EXPECT_EQ(w->button(cmd::kWebSite)->iconSize(), QSize(64, 28));
    // The popup may have to be wider than the box: entries such as a label with its host in
    // parentheses would be cut off at the box's own width.
    EXPECT_GE(w->hostBox()->view()->minimumWidth(), w->hostBox()->view()->sizeHintForColumn(0))
        << "the drop-down list shows whole entries";

    WindowState& state = w->state();
    // Switches off the whole group first and then one button back on, to show that the single
    // setting wins over the earlier group setting and that the group call later restores the rest.
    state.enableCommandButtons(false);
    for (int command : cmd::kCommandButtons)
        EXPECT_FALSE(state.isButtonEnabled(command)) << command;
    state.enableButton(cmd::kPing, true);
    EXPECT_TRUE(state.isButtonEnabled(cmd::kPing));
    w->refreshNow();
    EXPECT_TRUE(w->button(cmd::kPing)->isEnabled());
    state.enableCommandButtons(true);
    EXPECT_TRUE(state.isButtonEnabled(cmd::kLinkTest));
    // An id without a button reads as disabled, so callers get a plain answer and need no test for
    // existence first.
    EXPECT_FALSE(state.isButtonEnabled(12345));

    state.setButtonImage(cmd::kTraceroute, image::kAbortTrace);
    w->refreshNow();
    EXPECT_EQ(w->buttonImage(cmd::kTraceroute), image::kAbortTrace);
    // The caption follows the picture: accessibleName() has to change with it, as an icon says
    // nothing to a screen reader.
    EXPECT_EQ(w->button(cmd::kTraceroute)->accessibleName(), "Abort Trace");
    state.setButtonImage(cmd::kTraceroute, image::kTraceRoute);
    w->refreshNow();
    EXPECT_EQ(w->button(cmd::kTraceroute)->accessibleName(), "Trace route");
}

TEST_F(MainWindowTest, OptionsMenuItemsStayDisabledAcrossMenuChanges)
{
    auto w = makeWindow(1);
    // The disabled state is kept in WindowState under the command's id, not in the action, because
    // switching the mode replaces the menu and its actions.
    w->state().enableMenuItem(cmd::kAdvanced, false);
    w->state().enableMenuItem(cmd::kSettings, false);
    w->refreshNow();
    EXPECT_FALSE(w->menuAction(cmd::kAdvanced)->isEnabled());
    EXPECT_FALSE(w->menuAction(cmd::kSettings)->isEnabled());
    w->runCommand(cmd::kAdvanced);  // as if it came from elsewhere: the new menu keeps the state
    // After the switch only Advanced is looked at: Settings has no item in simple mode, so its
    // action would be null.
    EXPECT_FALSE(w->menuAction(cmd::kAdvanced)->isEnabled());
    w->state().enableMenuItem(cmd::kAdvanced, true);
    w->state().enableMenuItem(cmd::kSettings, true);
    w->refreshNow();
    EXPECT_TRUE(w->menuAction(cmd::kAdvanced)->isEnabled());
}

TEST_F(MainWindowTest, WebSiteCommandOpensTheGamesSite)
{
    // Declared before the window, so the vector the callback writes to outlives the window that
    // may call it.
    std::vector<QUrl> opened;
    m_desktop.openUrl = [&](const QUrl& url) { opened.push_back(url); };
    auto w = makeWindow(0);
    w->button(cmd::kWebSite)->click();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toString().toStdString(), loadString(sid::kWebSite));
    // Besides opening the address, the command leaves it in the host buffer, the same place the
    // row menu puts its host.
    EXPECT_EQ(w->hostBuffer(), loadString(sid::kWebSite));
}

TEST_F(MainWindowTest, DnsLookupWithEmptyHostDoesNothingAndRestoresTheCursor)
{
    auto w = makeWindow(1);
    w->hostBox()->setEditText("");
    EXPECT_TRUE(test::runAndWait(*w, cmd::kDnsLookup));
    EXPECT_EQ(w->statusText(), text::kStartMessage);
    // Qt keeps override cursors on a stack. Null means each one set was taken off again, also on
    // the early way out for an empty host.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(MainWindowTest, ExitRunsTheCloseSequenceAndWritesTheSettings)
{
    auto w = makeWindow(1);
    w->runCommand(cmd::kExit);
    // exit only starts the closing; the window goes away when later events are served, so the test
    // pumps until it is hidden before looking for the file.
    ASSERT_TRUE(pumpUntil([&] { return !w->isVisible(); }));
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(settingsPath())));
}

TEST_F(MainWindowTest, CloseSequenceStopsPolling)
{
    // Loopback only: the poll engine pings the row's address.
    auto w = makeWindow(1);
    // The row is built from text with tabs between the cells: name, address, hop and time. Polling
    // works on the rows listed, so one has to be there before the command runs.
    test::addShownRow(*w, "localhost \t127.0.0.1 \t \t1ms", 0);
    w->runCommand(cmd::kPoll);
    ASSERT_TRUE(w->engine().pollRunning());
    EXPECT_EQ(w->buttonImage(cmd::kPoll), image::kStopPoll);
    // Closing without a Stop Poll first: the close sequence itself has to end the poll thread and
    // give the button its normal picture back.
    w->close();
    ASSERT_TRUE(pumpUntil([&] { return !w->isVisible(); }));
    EXPECT_FALSE(w->engine().pollRunning());
    EXPECT_EQ(w->buttonImage(cmd::kPoll), image::kPoll);
}

TEST_F(MainWindowTest, WindowGoesCleanlyWhileALinkTestAndPollingRun)
{
    // Loopback only. The window is destroyed in the middle of the test: the Link Test thread
    // and the poll thread must end without touching a widget that is gone, and without a hang.
    auto w = makeWindow(1);
    w->hostBox()->setEditText("localhost");
    w->runCommand(cmd::kLinkTest);
    // Whether polling started in time is not checked; the wait merely makes it likely that both
    // threads are busy when the window is destroyed.
    pumpUntil([&] { return w->engine().pollRunning(); }, std::chrono::seconds(3));
    // Destroys the window without close(), so the destructor alone has to end the threads. A
    // thread that waited for the UI thread while the UI thread waited for it would hang here.
    w.reset();
    EXPECT_FALSE(ui::uiShuttingDown()) << "later windows are served again";
}

// ---- HostBox and ResultList through the window's state -------------------------------------------------

TEST_F(MainWindowTest, RememberHostMovesTheHostToTheTop)
{
    auto w = makeWindow(1);
    w->appendHostEntry({"host.example", 0});
    // The upper half 65529 stands for -7, since 65536 - 7 = 65529, and 128 marks a game server.
    w->appendHostEntry({"Mountain (192.0.2.10)", (65529u << 16) | 128u});
    w->state().rememberHost("HOST.EXAMPLE");
    const std::vector<HostEntry> entries = w->hostEntries();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0].text, "HOST.EXAMPLE");
    // The count compares exact spelling: the old lower-case entry must be gone, not left further
    // down next to the new one.
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(), [](const HostEntry& e) { return e.text == "host.example"; }), 0);
    // The state answers right away; the combo box is looked at only after the refresh, which
    // carries the text over to the widget.
    EXPECT_EQ(w->state().hostBoxText(), "HOST.EXAMPLE");
    w->refreshNow();
    EXPECT_EQ(w->hostBox()->currentIndex(), 0);
    EXPECT_EQ(w->hostBox()->currentText(), "HOST.EXAMPLE");

    w->state().rememberHost("mountain (192.0.2.10)");
    EXPECT_EQ(w->hostEntries()[0].tag, (65529u << 16) | 128u) << "a game server stays a game server";
}

// Delete on the open list, or the edit field's menu, takes a typed host out of the history for
// good: the next start no longer lists it. Game servers stay.
TEST_F(MainWindowTest, TypedHostsLeaveTheHistoryForGoodGameServersStay)
{
    // Reads the window's entries afresh on each call, so the checks see the list after a removal
    // and not an earlier copy.
    const auto texts = [](MainWindow& w) {
        std::vector<std::string> shown;
        for (const HostEntry& e : w.hostEntries())
            shown.push_back(e.text);
        return shown;
    };
    const auto has = [](const std::vector<std::string>& list, const std::string& text) {
        return std::find(list.begin(), list.end(), text) != list.end();
    };
    {
        auto w = makeWindow(0);
        for (const char* host : {"keep.example", "typo.exmaple", "last.example"})
            w->state().rememberHost(host);
        // The first run has to close, and the block has to end, before the next window starts: the
        // history reaches the second run only through the settings file.
        w->close();
    }
    size_t before = 0;
    {
        auto w = makeWindow(0);
        ASSERT_TRUE(has(texts(*w), "typo.exmaple")) << "saved by the first run";
        // The number of entries at the start of the second run. Two typed hosts are removed in
        // that run, which gives the "before - 2" at the very end.
        before = w->hostEntries().size();
        QComboBox* box = w->hostBox();
        box->showPopup();
        pumpEvents();
        QAbstractItemView* view = box->view();
        // Finds the row by its text each time, because rows move up when one is removed. Delete
        // works on the view's current item, so that is set first. The ASSERT leaves only the
        // lambda; the checks after the call still run.
        const auto press = [&](const std::string& text) {
            const int row = box->findText(QString::fromStdString(text));
            ASSERT_GE(row, 0) << text;
            view->setCurrentIndex(box->model()->index(row, 0));
            QTest::keyClick(view, Qt::Key_Delete);
        };
        press("typo.exmaple");
        EXPECT_FALSE(has(texts(*w), "typo.exmaple"));
        EXPECT_EQ(box->findText("typo.exmaple"), -1) << "the open list shows it gone";
        EXPECT_EQ(box->count(), static_cast<int>(before) - 1);

        // A copy of the list, so the iterator to the server stays valid while the box changes.
        const std::vector<HostEntry> entries = w->hostEntries();
        const auto server = std::find_if(entries.begin(), entries.end(), [](const HostEntry& e) { return e.tag != 0; });
        ASSERT_NE(server, entries.end()) << "the built-in game servers are listed";
        press(server->text);
        EXPECT_TRUE(has(texts(*w), server->text)) << "a game server is not removable";
        // The open list is itself a popup. It has to be gone before the edit field's menu is
        // looked up as the active popup.
        box->hidePopup();

        // The edit field's menu offers the same for the typed host it shows, and for nothing else.
        const auto menuItem = [&](const QString& shown) -> QAction* {
            box->setEditText(shown);
            // Emitting the signal takes the place of a right-click, which keeps the test clear of
            // mouse positions. The menu must be non-blocking, as the code below finds it on the
            // screen and picks from it.
            emit box->lineEdit()->customContextMenuRequested(QPoint(2, 2));
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr)
                return nullptr;
            for (QAction* action : menu->actions())
                if (action->text() == "&Remove from History")
                    return action;
            return nullptr;
        };
        QAction* item = menuItem(QString::fromStdString(server->text));
        ASSERT_NE(item, nullptr);
        EXPECT_FALSE(item->isEnabled()) << "not for a game server";
        // Closed before the next call, so that the following look-up finds the new menu and not
        // this one.
        QApplication::activePopupWidget()->close();
        item = menuItem("last.example");
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->isEnabled());
        item->trigger();
        QApplication::activePopupWidget()->close();
        EXPECT_FALSE(has(texts(*w), "last.example"));
        // Taking a host out of the history must not empty the field; the user may still want to
        // use the host.
        EXPECT_EQ(box->currentText(), "last.example") << "the field keeps what it shows";
        w->close();
    }
    auto w = makeWindow(0);
    const std::vector<std::string> after = texts(*w);
    EXPECT_FALSE(has(after, "typo.exmaple")) << "the removal was saved";
    EXPECT_FALSE(has(after, "last.example"));
    EXPECT_TRUE(has(after, "keep.example"));
    EXPECT_EQ(after.size(), before - 2);
}

TEST_F(MainWindowTest, RowsKeepCellsIconAndValue)
{
    auto w = makeWindow(1);
    // Each tab starts a new cell and the blank before it stays, so cell 2 holds a single blank
    // while the cells after the last one are empty.
    test::addShownRow(*w, "host.example \t192.0.2.7 \t \t23ms", 0);
    // Icon -1 stands for no lamp. The missing cells have to read as empty text, not fail.
    test::addShownRow(*w, "name \t192.0.2.8 ", -1);  // a DNS row: name and address only
    ASSERT_EQ(w->rowCount(), 2);
    EXPECT_EQ(w->cell(0, 0), "host.example ");
    EXPECT_EQ(w->cell(0, 2), " ");
    EXPECT_EQ(w->cell(0, 3), "23ms");
    EXPECT_EQ(w->cell(0, 4), "");
    EXPECT_EQ(w->cell(1, 1), "192.0.2.8 ");
    EXPECT_EQ(w->cell(1, 3), "");
    EXPECT_EQ(w->iconIndex(0), 0);
    EXPECT_EQ(w->iconIndex(1), -1);
    EXPECT_EQ(w->itemValue(0), 0u);
    EXPECT_FALSE(test::shownIcon(w->resultList(), 0).isNull());
    EXPECT_TRUE(test::shownIcon(w->resultList(), 1).isNull());

    // A change of a row reaches its item; removed rows leave the list.
    w->results().update(1, w->results().layout(), [](ResultRow& row) {
        row.icon = 7;
        // Above the largest signed 32-bit number, so a value that passed through an int on its way
        // to the list would come back wrong. The lambda returns true to report that it changed the
        // row.
        row.counts.total = 0xFFFFFFF0u;
        return true;
    });
    w->refreshNow();
    EXPECT_EQ(w->iconIndex(1), 7);
    EXPECT_EQ(w->itemValue(1), 0xFFFFFFF0u);
    EXPECT_FALSE(test::shownIcon(w->resultList(), 1).isNull());
    EXPECT_EQ(test::shownData(w->resultList(), 1, 7, Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask,
              Qt::AlignRight);

    // Rows out of range read as nothing.
    EXPECT_EQ(w->cell(5, 0), "");
    EXPECT_EQ(w->iconIndex(5), -1);
    // Drops the one row with icon 0. What was row 1 moves up to row 0, which the text check below
    // relies on.
    w->results().removeIf([](const ResultRow& row) { return row.icon == 0; });
    w->refreshNow();
    ASSERT_EQ(test::shownRowCount(w->resultList()), 1);
    EXPECT_EQ(test::shownText(w->resultList(), 0, 0), "name ");
    w->results().clear();
    w->refreshNow();
    EXPECT_EQ(test::shownRowCount(w->resultList()), 0);
}

// The list repaints what changed: a repaint announces the rows whose version changed and no
// others, appends new rows without touching the old, and starts afresh only for a new layout.
TEST_F(MainWindowTest, ListHearsOfChangedRowsOnly)
{
    auto w = makeWindow(1);
    for (const char* host : {"a.example", "b.example", "c.example"})
        test::addShownRow(*w, std::string(host) + " \t192.0.2.7 \t \t23ms", 0);
    // Draws the three rows before the spies are attached, so that the counts below start from zero
    // and cover later changes only.
    w->refreshNow();
    const QAbstractItemModel* model = w->resultList()->model();
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);

    w->results().update(1, w->results().layout(), [](ResultRow& row) {
        row.counts.total = 1234;
        return true;
    });
    w->refreshNow();
    ASSERT_EQ(changed.size(), 1);
    // dataChanged carries the upper left and lower right cell. Both have to lie in row 1 and span
    // all columns, from 0 to the last one of the list.
    const QModelIndex top = changed[0][0].value<QModelIndex>(), bottom = changed[0][1].value<QModelIndex>();
    EXPECT_EQ(top.row(), 1);
    EXPECT_EQ(bottom.row(), 1);
    EXPECT_EQ(top.column(), 0);
    EXPECT_EQ(bottom.column(), column::kListCount - 1);
    EXPECT_EQ(test::shownData(w->resultList(), 1, 0, kItemValueRole).toUInt(), 1234u);

    w->refreshNow();
    // The count is cumulative, so it stays at 1 from here on; any further announcement would make
    // it 2.
    EXPECT_EQ(changed.size(), 1) << "nothing changed, nothing announced";

    test::addShownRow(*w, "d.example \t192.0.2.8 \t \t5ms", 0);
    w->refreshNow();
    EXPECT_EQ(changed.size(), 1) << "a new row leaves the others alone";
    ASSERT_EQ(inserted.size(), 1);
    // The second argument is the first new row: index 3, right behind the three that were there.
    EXPECT_EQ(inserted[0][1].toInt(), 3);
    EXPECT_EQ(test::shownText(w->resultList(), 3, 0), "d.example ");
    EXPECT_EQ(reset.size(), 0);

    // Picks the row by the total set earlier, so row 1 of four goes. Rows behind it change their
    // numbers, which is why the model starts afresh; "c.example " moves from row 2 to row 1.
    w->results().removeIf([](const ResultRow& row) { return row.counts.total == 1234; });
    w->refreshNow();
    EXPECT_EQ(reset.size(), 1) << "rows removed: a new layout";
    ASSERT_EQ(test::shownRowCount(w->resultList()), 3);
    EXPECT_EQ(test::shownText(w->resultList(), 1, 0), "c.example ");
}

TEST_F(MainWindowTest, ProgressPositionStaysWithinItsRange)
{
    auto w = makeWindow(0);
    w->state().setProgressRange(30);
    w->state().setProgressPosition(12);
    w->refreshNow();
    EXPECT_EQ(w->progressBar()->value(), 12);
    // One step too far on purpose. The position is held at 30 instead of passing the maximum on to
    // the bar.
    w->state().setProgressPosition(31);
    w->refreshNow();
    EXPECT_EQ(w->progressBar()->value(), 30);
}

// ---- Row menu ---------------------------------------------------------------------------------

class RowMenuTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // The windows' row menu is picked from by whatever m_pick is at the time.
        m_desktop.rowMenu = [this](QMenu& menu) -> QAction* { return m_pick ? m_pick(menu) : nullptr; };
    }

    // Opens the row menu as a right-click would; records the items and picks by command id.
    int rightClick(MainWindow& w, int pick)
    {
        m_items.clear();
        m_shown = false;
        // Stands in for the user in front of the menu: notes the texts in order and returns the
        // item whose data holds the wanted command id, or null, which is the same as closing the
        // menu.
        m_pick = [this, pick](QMenu& menu) -> QAction* {
            m_shown = true;
            QAction* chosen = nullptr;
            for (QAction* a : menu.actions()) {
                m_items << a->text();
                if (a->data().toInt() == pick)
                    chosen = a;
            }
            return chosen;
        };
        // The position says nothing about the row: the menu takes the selected one, so the same
        // point serves for each row in these tests.
        emit w.resultList()->customContextMenuRequested(QPoint(4, 4));
        pumpEvents();
        return w.contextRow();
    }

    RowMenuPick m_pick;
    QStringList m_items;
    bool m_shown = false;
};

TEST_F(RowMenuTest, EmptyListOrNoSelectionShowsNoMenu)
{
    auto w = makeWindow(1);
    // Context row 0 is also what a real first row gives, so it does not prove that no menu came
    // up; m_shown does.
    EXPECT_EQ(rightClick(*w, 0), 0);
    EXPECT_FALSE(m_shown);

    test::addShownRow(*w, "a.example \t192.0.2.1 ", -1);
    test::addShownRow(*w, "b.example \t192.0.2.2 ", -1);
    // The click before found an empty list; this one shows a menu and sets the context row to 1.
    // Without it, the 0 after clearSelection() could be the untouched starting value.
    test::selectRow(w->resultList(), 1);
    EXPECT_EQ(rightClick(*w, 0), 1);
    w->resultList()->clearSelection();
    EXPECT_EQ(rightClick(*w, 0), 0) << "no selected row: no menu, context row 0";
    EXPECT_FALSE(m_shown);
}

TEST_F(RowMenuTest, UnknownHostRowUsesTheAddressWithoutTrailingBlank)
{
    auto w = makeWindow(1);
    test::addShownRow(*w, "a.example \t192.0.2.1 \t1\t5ms", 0);
    // A hop without a name shows a fixed text in the name cell. The row menu must then use the
    // address cell, cut free of its trailing blank, both in its own text and in the host buffer.
    test::addShownRow(*w, "* Unknown Host * \t198.51.100.7 \t2\t9ms", 0);
    test::selectRow(w->resultList(), 1);
    EXPECT_EQ(rightClick(*w, 0), 1);
    EXPECT_EQ(m_items, QStringList({"&Poll...", "&Who is 198.51.100.7 ?", "Show &timeline", "Copy for &sharing"}));
    EXPECT_EQ(w->hostBuffer(), "198.51.100.7");

    test::selectRow(w->resultList(), 0);
    rightClick(*w, 0);
    EXPECT_EQ(m_items.value(1), "&Who is a.example ?");
    EXPECT_EQ(w->hostBuffer(), "a.example");
}

TEST_F(RowMenuTest, HostsWithAmpersandOrOnlyBlanks)
{
    auto w = makeWindow(1);
    // A single ampersand in a menu text marks the shortcut letter and would not be seen. The menu
    // doubles it; the host buffer, which goes to the lookup, keeps the name as it is.
    test::addShownRow(*w, "R&D.example \t192.0.2.3 ", -1);
    test::addShownRow(*w, "   \t192.0.2.4 ", -1);
    test::selectRow(w->resultList(), 0);
    rightClick(*w, 0);
    EXPECT_EQ(m_items.value(1), "&Who is R&&D.example ?");
    EXPECT_EQ(w->hostBuffer(), "R&D.example");

    test::selectRow(w->resultList(), 1);
    QStringList seen;
    bool whoisEnabled = true;
    // Replaces the pick function with one that also reads whether the item is enabled, so the
    // signal is sent by hand here: rightClick() would put its own function back.
    m_pick = [&](QMenu& menu) -> QAction* {
        for (QAction* a : menu.actions())
            seen << a->text();
        for (QAction* a : menu.actions())
            if (a->data().toInt() == cmd::kRowWhois) {
                whoisEnabled = a->isEnabled();
                return a;  // a disabled item runs nothing
            }
        return nullptr;
    };
    emit w->resultList()->customContextMenuRequested(QPoint(4, 4));
    pumpEvents();
    // A name of blanks only trims to nothing, and that counts as no host: the lookup is disabled,
    // though the menu comes up and the context row is still set.
    EXPECT_EQ(w->hostBuffer(), "");
    EXPECT_FALSE(whoisEnabled);
    EXPECT_EQ(w->contextRow(), 1);
}

TEST_F(RowMenuTest, PollItemPollsTheRowAndStopsWhilePolling)
{
    // Loopback only: the poll engine pings the row's address.
    auto w = makeWindow(1);
    test::addShownRow(*w, "localhost \t127.0.0.1 \t \t1ms", 0);
    test::addShownRow(*w, "* Unknown Host * \t0.0.0.0 \t2\t0ms", 7);
    test::selectRow(w->resultList(), 1);
    EXPECT_EQ(rightClick(*w, cmd::kRowPoll), 1);
    ASSERT_TRUE(pumpUntil([&] { return w->engine().pollRunning(); }));
    // Only row 1 is polled, a hop without a reply that is never pinged: row 0 stays unpolled.
    pumpUntil([] { return false; }, std::chrono::milliseconds(300));
    // An empty packet cell in row 0 proves it was left out. The condition before never comes true,
    // which makes that wait a plain pause of 300 ms in which a wrong ping could have arrived.
    EXPECT_EQ(w->cell(0, column::kPackets), "") << "the poll takes row 1 alone";

    test::selectRow(w->resultList(), 0);
    // The same command id serves both directions: while polling runs, the item reads "Stop
    // Polling" and picking it stops the poll, whichever row is selected.
    rightClick(*w, cmd::kRowPoll);
    EXPECT_EQ(m_items.value(0), "&Stop Polling...");
    ASSERT_TRUE(pumpUntil([&] { return !w->engine().pollRunning(); }));

    // Stopping takes the whole list back: the next Poll visits row 0 too.
    w->runCommand(cmd::kPoll);
    EXPECT_TRUE(pumpUntil([&] { return !w->cell(0, column::kPackets).empty(); })) << "stopping takes the whole list";
    w->runCommand(cmd::kPoll);
    EXPECT_FALSE(w->engine().pollRunning());
}

// ---- Host information window -----------------------------------------------------------------

TEST_F(MainWindowTest, HostInfoWindowCopiesAllAndSelectsNothing)
{
    auto w = makeWindow(1);
    // The long run of 300 letters has to stay on one line, and the tab and the line ends test the
    // tab stops and the copying.
    const QString text = QStringLiteral("Domain Name: EXAMPLE.COM\r\n\tRegistrar: Example\r\n%1\r\n").arg(QString(300, 'w'));
    bool checked = false;
    // Called with the window open. It has to close the window itself at the end, since nobody is
    // there to click.
    const HostInfoShown shown = [&](HostInfoDialog& d) {
        checked = true;
        EXPECT_EQ(d.windowTitle(), "Extended Information");
        EXPECT_TRUE(d.isModal());
        EXPECT_EQ(d.size(), dialogSize(370, 250));
        QPlainTextEdit* area = d.textArea();
        EXPECT_TRUE(area->isReadOnly());
        EXPECT_EQ(area->lineWrapMode(), QPlainTextEdit::NoWrap);
        // Fixed pitch as drawn: every glyph as wide as the others, whatever family the system
        // resolved (Qt's fixed-pitch flag depends on the family fontconfig picks).
        const QFontMetricsF metrics(area->font());
        // Guards the loop below: if the font had no widths at all, every comparison would be 0
        // with 0 and pass.
        EXPECT_GT(metrics.horizontalAdvance(QLatin1Char('m')), 0.0);
        for (const QChar c : QStringLiteral("il.|MW0 "))
            EXPECT_DOUBLE_EQ(metrics.horizontalAdvance(c), metrics.horizontalAdvance(QLatin1Char('m')))
                << "'" << QString(c).toStdString() << "' in " << QFontInfo(area->font()).family().toStdString();
        EXPECT_EQ(area->font().pointSizeF(), d.font().pointSizeF());
        // A horizontal dialog unit is a quarter of the base width, so a base of 8 pixels gives tab
        // stops every 2 pixels. The lower bound of 1 keeps a tiny font from making them vanish.
        EXPECT_DOUBLE_EQ(area->tabStopDistance(), std::max(1.0, applicationDialogBase().width / 4.0))
            << "one tab stop of one dialog unit";
        EXPECT_EQ(d.copyButton()->text(), "&Copy to Clipboard");
        EXPECT_EQ(d.closeButton()->text(), "&Close");
        EXPECT_TRUE(d.closeButton()->isDefault());

        // Enter stays with the text area.
        area->setFocus();
        // Close is the default button, so an Enter that went past the text area would shut the
        // window.
        QTest::keyClick(area, Qt::Key_Return);
        EXPECT_TRUE(d.isVisible());

        QGuiApplication::clipboard()->clear();
        d.copyButton()->click();
        // The text area holds plain line feeds, so the copy has "\n" where the text given to the
        // window had "\r\n".
        EXPECT_EQ(QGuiApplication::clipboard()->text(),
                  QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        // Copying must not go by way of selecting everything, which would leave the text marked
        // and the cursor at its end.
        EXPECT_FALSE(area->textCursor().hasSelection());
        EXPECT_EQ(area->textCursor().position(), 0);
        d.closeButton()->click();
    };
    showHostInfo(w.get(), text, {}, HostInfoDialog::Width::Fixed, shown);
    // All the checks above sit in the callback; without this line a window that never called it
    // would pass.
    EXPECT_TRUE(checked);
}

TEST_F(MainWindowTest, HostInfoWindowWithoutTextIsEmpty)
{
    // Starts with a text no window would show, so the test also fails if the callback is never
    // run.
    QString shown = QStringLiteral("unset");
    showHostInfo(nullptr, QString(), {}, HostInfoDialog::Width::Fixed,
                 [&](HostInfoDialog& d) { shown = d.textArea()->toPlainText(); });
    EXPECT_EQ(shown, QString());
}

// ---- Other threads ----------------------------------------------------------------------------

TEST_F(MainWindowTest, WorkersWriteWithoutWaitingAndTheWindowShowsIt)
{
    auto w = makeWindow(1);
    // The worker is joined before the UI thread serves anything: none of its calls may wait for
    // the window.
    std::thread worker([&] {
        ResultsTable& results = w->results();
        WindowState& state = w->state();
        results.clear();
        for (int i = 0; i < 20; ++i)
            test::addRow(results, "host" + std::to_string(i) + " \t192.0.2." + std::to_string(i) + " ", i % 8);
        state.setStatusText("from a worker");
        // Groups the two changes into one call, so a reader of the state need not meet the one
        // without the other.
        state.batch([&] {
            state.enableButton(cmd::kPing, false);
            state.setProgressRange(40);
        });
        state.appendHostEntry({"worker.example", 0});
    });
    worker.join();
    // Read from the shared state right after the join, before any event is served: the rows are
    // complete although no widget has heard of them.
    EXPECT_EQ(w->rowCount(), 20);
    EXPECT_FALSE(w->state().isButtonEnabled(cmd::kPing));

    // The window catches up with its next frame, by itself.
    ASSERT_TRUE(pumpUntil([&] { return test::shownRowCount(w->resultList()) == 20; }));
    ASSERT_TRUE(pumpUntil([&] { return !w->button(cmd::kPing)->isEnabled(); }));
    EXPECT_EQ(test::shownText(w->resultList(), 19, 0), "host19 ");
    EXPECT_EQ(w->progressBar()->maximum(), 40);
    // Entries are appended at the end of the box, unlike remembered hosts, which go to the top.
    EXPECT_EQ(w->hostBox()->itemText(w->hostBox()->count() - 1), "worker.example");
    const auto labels = w->statusLine()->findChildren<QLabel*>();
    ASSERT_FALSE(labels.isEmpty());
    EXPECT_EQ(labels.front()->text(), "from a worker");
}

// Behind a game the window is minimised or hidden: it paints nothing then, and shows everything
// that changed meanwhile as soon as it is back.
TEST_F(MainWindowTest, HiddenWindowPaintsNothingAndCatchesUpWhenShown)
{
    auto w = makeWindow(1);
    // Starts from an empty table and waits until the list shows it empty, so the first round
    // counts from 0 and the second from 1.
    w->results().clear();
    ASSERT_TRUE(pumpUntil([&] { return test::shownRowCount(w->resultList()) == 0; }));
    for (const bool minimise : {false, true}) {
        SCOPED_TRACE(minimise ? "minimised" : "hidden");
        if (minimise)
            w->showMinimized();
        else
            w->hide();
        const int before = test::shownRowCount(w->resultList());
        test::addRow(w->results(), "while away " + std::to_string(before) + " \t192.0.2.1 ", 2);
        w->state().setStatusText(minimise ? "minimised" : "hidden");
        // Several frames' worth of time in which a window that still painted would pick up the new
        // row.
        pumpUntil([] { return false; }, std::chrono::milliseconds(200));
        EXPECT_EQ(test::shownRowCount(w->resultList()), before) << "painted while it could not be seen";

        w->showNormal();
        // The table already had the row, so showing the window has to be enough to bring it in;
        // nothing writes to the state after this point.
        ASSERT_TRUE(pumpUntil([&] { return test::shownRowCount(w->resultList()) == before + 1; }));
        const auto labels = w->statusLine()->findChildren<QLabel*>();
        ASSERT_FALSE(labels.isEmpty());
        EXPECT_EQ(labels.front()->text(), minimise ? "minimised" : "hidden");
    }
}

TEST_F(MainWindowTest, AHopLandsWhileTheUiThreadIsBusy)
{
    // Loopback only: the trace's one hop is the destination.
    auto w = makeWindow(1);
    w->state().setHostBoxText("127.0.0.1");
    // Started through the presenter to get the operation's id, which the wait below needs. An id
    // of 0 means that nothing was started.
    const OperationId trace = w->presenter().traceroute();
    ASSERT_NE(trace, 0u);
    // The UI thread serves nothing until the trace is done (as in an abort's join): the hop and
    // the trace's end must land without it.
    ASSERT_TRUE(w->engine().wait(trace, std::chrono::seconds(30)));
    // The checks down to the status text read shared state and need no frame; only then does the
    // test serve events and look at the widgets.
    EXPECT_EQ(w->rowCount(), 1);
    EXPECT_EQ(w->cell(0, column::kAddress), "127.0.0.1 ");
    EXPECT_EQ(w->cell(0, column::kHop), "1");
    EXPECT_EQ(w->statusText(), "Traceroute successful");
    ASSERT_TRUE(pumpUntil([&] { return test::shownRowCount(w->resultList()) == 1; }));
    ASSERT_TRUE(pumpUntil([&] { return w->buttonImage(cmd::kTraceroute) == image::kTraceRoute; }));
    EXPECT_TRUE(w->button(cmd::kPing)->isEnabled());
}

// ---- Start-up server and lamps -----------------------------------------------------------------

// The game server nearest to the user's zone is the HostBox's text when the window opens.
struct ZoneCase {
    const char* label;
    const char* tz;
    const char* server;
};

// The parameter comes in through WithParamInterface because MainWindowTest is already a test
// fixture; TestWithParam would bring in a second one.
class StartServerTest : public MainWindowTest, public ::testing::WithParamInterface<ZoneCase> {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        if (const char* tz = std::getenv("TZ"))
            m_savedTz = tz;
        // Has to be in place before the window is made, as the server is chosen when the window
        // starts.
        setenv("TZ", GetParam().tz, 1);
    }
    // Runs after failed assertions too, so a failing case does not leave its zone to the tests
    // that follow.
    void TearDown() override
    {
        if (m_savedTz)
            setenv("TZ", m_savedTz->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
        MainWindowTest::TearDown();
    }
    // Optional, so that a TZ that was not set can be told from one that was set to an empty
    // string; the two mean different zones.
    std::optional<std::string> m_savedTz;
};

TEST_P(StartServerTest, NearestServerIsPreselected)
{
    auto w = makeWindow(0);
    EXPECT_EQ(w->hostBox()->currentText(), GetParam().server);
}

// The number in a POSIX zone counts westwards: PST8 is 8 hours behind UTC, JST-9 is 9 hours ahead.
INSTANTIATE_TEST_SUITE_P(
    Zones, StartServerTest,
    ::testing::Values(ZoneCase{"Pacific", "PST8PDT,M3.2.0,M11.1.0", "Pacific (pacific.myrefall.example)"},
                      ZoneCase{"Central", "CST6CDT,M3.2.0,M11.1.0", "Great Lakes (greatlakes.myrefall.example)"},
                      ZoneCase{"Eastern", "EST5EDT,M3.2.0,M11.1.0", "Atlantic (atlantic.myrefall.example)"},
                      ZoneCase{"Utc", "UTC0", "Atlantic (atlantic.myrefall.example)"},
                      // +9 is 7 hours from -8 round the ring, 9 from -6 and 10 from -5.
                      ZoneCase{"Japan", "JST-9", "Pacific (pacific.myrefall.example)"}),
    [](const ::testing::TestParamInfo<ZoneCase>& info) { return std::string(info.param.label); });

// Each rating's lamp in the list has its own colour (sampled where the lamp's shading passes
// through the plain colour).
struct LampCase {
    // Serves as the test's name, so it is limited to letters and digits.
    const char* label;
    int rating;
    QRgb colour;
};

class LampColourTest : public MainWindowTest, public ::testing::WithParamInterface<LampCase> {};

TEST_P(LampColourTest, RowShowsTheRatingsColour)
{
    auto w = makeWindow(1);
    test::addShownRow(*w, "host.example \t192.0.2.7 ", GetParam().rating);
    const QIcon icon = test::shownIcon(w->resultList(), 0);
    ASSERT_FALSE(icon.isNull());
    // A fixed size and a pixel ratio of 1 keep the sampled pixel at the same spot of the lamp on
    // any screen scale.
    const QImage image = icon.pixmap(QSize(16, 16), 1.0).toImage();
    const QColor seen = image.pixelColor(9, 9);
    const QColor wanted = QColor::fromRgb(GetParam().colour);
    // The tolerance leaves room for shading and still keeps the colours apart. The closest pair is
    // yellow with red 255 and olive with red 204: one allows 231 and up, the other 228 and down,
    // so no lamp can pass for its neighbour.
    EXPECT_NEAR(seen.red(), wanted.red(), 24) << seen.name().toStdString();
    EXPECT_NEAR(seen.green(), wanted.green(), 24) << seen.name().toStdString();
    EXPECT_NEAR(seen.blue(), wanted.blue(), 24) << seen.name().toStdString();
}

// The colours are written as red, green and blue without alpha; QColor::fromRgb() ignores that
// part, so the zero there does no harm.
INSTANTIATE_TEST_SUITE_P(Ratings, LampColourTest,
                         ::testing::Values(LampCase{"ExcellentBrightGreen", 0, 0x00FF00},
                                           LampCase{"GoodPaleGreen", 1, 0xCCFFCC},
                                           LampCase{"AverageYellow", 2, 0xFFFF00},
                                           LampCase{"BelowAverageOlive", 3, 0xCCCC00},
                                           LampCase{"PoorSalmon", 4, 0xFF7C80},
                                           LampCase{"VeryPoorRed", 5, 0xFF0000},
                                           LampCase{"ExtremelyPoorGrey", 6, 0x808080},
                                           LampCase{"NoReplyDarkGrey", 7, 0x393939}),
                         [](const ::testing::TestParamInfo<LampCase>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace tarvelin
