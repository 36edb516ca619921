// The main window: the toolbar (CommandBar), the ResultList over the engine's results, the
// progress bar and the StatusLine, the two modes (ModeLayout), and the command table every
// command ends in.
//
// It owns the engine and the presenter. The engine's operations run on threads of their own and
// report events; the presenter turns them into the window's state (WindowState), which no thread
// ever waits on the window for. A change notice makes the window repaint what changed, at most
// every 100 ms.
//
// Tests drive it like a user: construct (with the seams they need), show(), runCommand(id), wait
// while commandRunning(), then read the state and the widgets through the accessors below.
#pragma once

#include "app/LinkTestDialogs.h"
#include "app/WindowPresenter.h"
#include "app/WindowState.h"
#include "app/ui/Desktop.h"
#include "engine/Engine.h"
#include "settings/SettingsStore.h"
#include "shared/Options.h"

#include <QMainWindow>
#include <QRect>

#include <memory>
#include <optional>
#include <string>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QProgressBar;
class QStatusBar;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeView;

namespace tarvelin {

class CommandBar;
class ModeLayout;
class Repainter;
class ResultsModel;
class StatusAnnouncer;
class TimelineWindow;

// What a main window is built with. Every member has the real program's value by default.
struct WindowSetup {
    std::optional<std::string> settingsPath;  // read at start, written at close; none: settingsFilePath()
    Options options;                          // before the settings file is read
    EngineSeams engine;                       // echo backend, resolver, clock, owner lookup (none
                                              // by default: main() gives the system's)
    std::optional<WhoisTarget> whois;         // none: string 10000 on port 43
    Desktop desktop;                          // browser, mail program, boxes, menus, announcements
    LinkTestDialogs* dialogs = nullptr;       // none: the window's own boxes and results dialog
    const TextCatalog* texts = nullptr;       // the core's texts; none: the installed translations
};

class MainWindow final : public QMainWindow, public SettingsWindow {
    Q_OBJECT
public:
    // Builds the window in start-up order: icon, toolbar, ResultList, settings file, mode with
    // the start message, default game server.
    explicit MainWindow(WindowSetup setup = {});
    // Ends every operation before the widgets go.
    ~MainWindow() override;

    // The command table: menus, toolbar, row menu and web-site button all end here. Ids that are
    // not in the table do nothing. Menu items reach it through the queue, after the menu closed.
    void runCommand(int id);

    // ---- Accessors (UI thread) ----
    QTreeView* resultList() const { return m_list; }
    ResultsModel* resultModel() const { return m_model; }
    QComboBox* hostBox() const;
    QStatusBar* statusLine() const;
    QProgressBar* progressBar() const { return m_progress; }
    QToolBar* toolBar() const;
    // The button of a toolbar command (1002, 1003, 1005, 1010, 1013, 40013) or the web-site
    // button (40015); nullptr for any other id.
    QToolButton* button(int command) const;
    // The toolbar-strip image a command button shows now, -1 for an unknown id.
    int buttonImage(int command) const;
    // The item of the current menu bar with that command id, nullptr when the menu has none.
    QAction* menuAction(int command) const;
    // Row of the last right-click, as the row menu returned it (0 when it showed no menu).
    int contextRow() const { return m_contextRow; }
    // The host that DNS lookup, Who is, the row menu and the web-site command last used.
    const std::string& hostBuffer() const { return m_hostBuffer; }
    // The size Advanced mode returns to (client geometry, screen pixels).
    QRect advancedRect() const;
    // The timeline window once the row menu or the menu bar has opened it, else nullptr.
    TimelineWindow* timelineWindow() const { return m_timeline; }

    // A command that waits on the network (Ping, DNS lookup, Who is) is running; no other
    // command is taken meanwhile.
    bool commandRunning() const { return m_presenter.busy(); }
    // Shows what changed in the state now instead of with the next frame.
    void refreshNow();

    Engine& engine() { return m_engine; }
    ResultsTable& results() { return m_engine.results(); }
    WindowState& state() { return m_state; }
    WindowPresenter& presenter() { return m_presenter; }
    Options& options() { return m_options; }
    std::string statusText() { return m_state.statusText(); }
    // Tests: the table's row count, a cell as the list shows it, a row's lamp and item value.
    int rowCount();
    std::string cell(int row, int column);
    int iconIndex(int row);
    uint32_t itemValue(int row);

    // ---- SettingsWindow (UI thread) ----
    std::vector<HostEntry> hostEntries() override { return m_state.hostEntries(); }
    void appendHostEntry(const HostEntry& entry) override { m_state.appendHostEntry(entry); }
    PixelRect restoredGeometry() override;
    void setGeometryInWorkArea(const PixelRect& rect) override;
    int columnWidth(int column) override;
    void setColumnWidth(int column, int pixels) override;
    DialogBase dialogBase() override { return m_base; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    QMenu* createPopupMenu() override;

private:
    void buildMenu(bool advanced);
    void createStatusLine(bool sizeGrip, const std::string& text);
    void applyMode(const std::optional<std::string>& text);
    void pickDefaultServer();
    void closeSequence();
    void showContextMenu(const QPoint& pos);
    void openWebSite();
    // Opens (or raises) the timeline on the row with this index, or on the whole route (-1).
    void openTimeline(long row);
    // File > Open Recording: a monitor's recording in a timeline window of its own.
    void openRecording();
    // Brings the widgets up to date with the state and the results.
    void paint();
    void commandEnded();

    WindowSetup m_setup;
    std::string m_settingsPath;
    Options m_options;
    DialogBase m_base;
    // What every thread writes and the widgets show.
    WindowState m_state;
    Engine m_engine;
    std::unique_ptr<LinkTestDialogs> m_ownDialogs;  // the window's boxes, unless the setup gives others
    std::shared_ptr<AlertNotifier> m_alerts;        // the desktop's notifications, for the presenter
    WindowPresenter m_presenter;

    CommandBar* m_commandBar = nullptr;        // the toolbar (a child object)
    ModeLayout* m_layout = nullptr;            // sizes of the two modes (a child object)
    QWidget* m_body = nullptr;                 // holds the ResultList and the progress bar
    QTreeView* m_list = nullptr;
    ResultsModel* m_model = nullptr;           // the list's model, a view of the results table
    QProgressBar* m_progress = nullptr;
    QLabel* m_statusLabel = nullptr;           // the StatusLine's one text
    StatusAnnouncer* m_announcer = nullptr;    // its voice for assistive tools (a child of it)

    std::string m_hostBuffer;
    int m_contextRow = 0;
    TimelineWindow* m_timeline = nullptr;      // a window of its own, a child of this one

    bool m_closePending = false;               // a close request waits for the command to end
    bool m_closeSequenceDone = false;
    bool m_waitCursor = false;                 // the wait cursor is up for a command

    Repainter* m_repainter = nullptr;          // when the widgets follow the state (a child object)
    uint64_t m_shownStatus = 0;                // the status text's version the line shows
};

}  // namespace tarvelin
