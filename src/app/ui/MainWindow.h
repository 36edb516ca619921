// The main window: toolbar with the HostBox and the web-site button, the ResultList, the
// progress bar and the StatusLine, the two modes, and the command table every command ends in.
//
// The window's values live in its WindowState, which the core's workers (poll thread, trace
// worker, Link Test, the commands that wait on the network) write without ever waiting for the
// UI thread. A change notice makes the window repaint what changed, at most every 100 ms. The
// window is a WindowPort and TraceSink itself only by handing every call to that state.
//
// Tests drive it like a user: construct, show(), runCommand(id), wait while commandRunning(),
// then read the state through the WindowPort methods and the accessors below.
#pragma once

#include "shared/WindowPort.h"
#include "app/WindowState.h"
#include "shared/CancelSignal.h"
#include "settings/SettingsStore.h"
#include "app/ui/LinkTestUi.h"
#include "probes/Traceroute.h"

#include <QMainWindow>
#include <QElapsedTimer>
#include <QRect>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QProgressBar;
class QStatusBar;
class QToolBar;
class QToolButton;
class QTimer;
class QTreeView;
class QUrl;

namespace tarvelin {

class BackgroundTask;
class StatusAnnouncer;
class TimelineWindow;
class ResultsModel;

class MainWindow final : public QMainWindow, public WindowPort, public TraceSink, public SettingsWindow {
    Q_OBJECT
public:
    // Builds the window in start-up order: icon, toolbar, ResultList, settings file, poll
    // thread, mode with the start message, default game server. settingsPath: the settings
    // file to read at start and write at close; nullopt takes settingsFilePath().
    explicit MainWindow(std::optional<std::string> settingsPath = std::nullopt);
    // Ends what still runs (Link Test, poll thread, trace) before the widgets go: cross-thread
    // calls still waiting for this window are released and those queued for it dropped.
    ~MainWindow() override;

    // The command table: menus, toolbar, row menu and web-site button all end here. Ids that are
    // not in the table do nothing. Menu items reach it through the queue, after the menu closed.
    void runCommand(int id);

    // ---- Accessors (UI thread) ----
    QTreeView* resultList() const { return m_list; }
    ResultsModel* resultModel() const { return m_model; }
    QComboBox* hostBox() const { return m_hostBox; }
    QStatusBar* statusLine() const;
    QProgressBar* progressBar() const { return m_progress; }
    QToolBar* toolBar() const { return m_toolBar; }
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
    QRect advancedRect() const { return m_advancedRect; }
    // The timeline window once the row menu or the menu bar has opened it, else nullptr.
    TimelineWindow* timelineWindow() const { return m_timeline; }

    // Tests: the web-site command hands its URL to opener instead of the desktop; an empty
    // function restores the desktop.
    static void setUrlOpenerForTests(std::function<void(const QUrl&)> opener);

    // A command that waits on the network (Ping, DNS lookup, Who is, a trace's start or abort)
    // is running; no other command is taken meanwhile.
    bool commandRunning() const;
    // Shows what changed in the state now instead of with the next frame.
    void refreshNow();

    // The list's rows as data, and the values behind the window.
    WindowState& state() { return m_state; }
    // Tests: the table's row count, a cell as the list shows it, a row's lamp and item value.
    int rowCount();
    std::string cell(int row, int column);
    int iconIndex(int row);
    uint32_t itemValue(int row);

    // ---- WindowPort and TraceSink (any thread): handed to the state ----
    ResultsTable& results() override { return m_state.results(); }
    void batch(const std::function<void()>& fn) override { m_state.batch(fn); }
    std::string hostBoxText() override { return m_state.hostBoxText(); }
    void rememberHost(const std::string& text) override { m_state.rememberHost(text); }
    std::vector<HostEntry> hostEntries() override { return m_state.hostEntries(); }
    void appendHostEntry(const HostEntry& entry) override { m_state.appendHostEntry(entry); }
    void setHostBoxEnabled(bool on) override { m_state.setHostBoxEnabled(on); }
    void setResultListEnabled(bool on) override { m_state.setResultListEnabled(on); }
    void setStatusText(const std::string& text) override { m_state.setStatusText(text); }
    std::string statusText() override { return m_state.statusText(); }
    void enableButton(int command, bool on) override { m_state.enableButton(command, on); }
    bool isButtonEnabled(int command) override { return m_state.isButtonEnabled(command); }
    void setButtonImage(int command, int image) override { m_state.setButtonImage(command, image); }
    void enableCommandButtons(bool on) override { m_state.enableCommandButtons(on); }
    void enableMenuItem(int command, bool on) override { m_state.enableMenuItem(command, on); }
    void setProgressRange(uint16_t maximum) override { m_state.setProgressRange(maximum); }
    void setProgressPosition(int position) override { m_state.setProgressPosition(position); }
    void setCurrentTrace(std::unique_ptr<TraceRequest> trace) override { m_state.setCurrentTrace(std::move(trace)); }
    bool traceRunning() override { return m_state.traceRunning(); }
    void abortTrace() override { m_state.abortTrace(); }
    void deliverHop(const HopReport& hop) override { m_state.deliverHop(hop); }
    void postCompletion(uint16_t code) override { m_state.postCompletion(code); }

    // ---- SettingsWindow (UI thread) ----
    PixelRect restoredGeometry() override;
    void setGeometryInWorkArea(const PixelRect& rect) override;
    int columnWidth(int column) override;
    void setColumnWidth(int column, int pixels) override;
    DialogBase dialogBase() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    QMenu* createPopupMenu() override;

private:
    // Opens (or raises) the timeline on the row with this index, or on the whole route (-1).
    void openTimeline(long row);
    struct ToolbarButton {
        QAction* action = nullptr;
        int image = -1;     // the image shown
        int ownImage = -1;  // the image it was made with
    };

    void createToolbar();
    QAction* addCommandButton(int command, int image, int tooltipId);
    void buildMenu(bool advanced);
    void createStatusLine(bool sizeGrip, const std::string& text);
    void applyMode(const std::optional<std::string>& text);
    void layoutBody();
    void fitHostListWidth();
    // The index of the typed host (not a game server) whose text is text, -1 when none is.
    int typedHostIndex(const QString& text);
    // Takes a typed host out of the HostBox's list; false for a game server.
    bool forgetHost(int index);
    QSize simpleModeSize();
    // Advanced mode's smallest window: the whole toolbar with the HostBox at its least width,
    // and a few rows of the list.
    QSize advancedMinimumSize();
    void stretchLastColumn();
    int separatorWidth() const;
    void pickDefaultServer();
    void closeSequence();
    void showContextMenu(const QPoint& pos);
    // Runs work on the command thread; false when a command is running already.
    bool runInBackground(std::function<void(const CancelSignal&)> work, std::function<void()> finished = {});
    void ping();
    void dnsLookup();
    void traceroute();
    void whois(std::string host);
    void openWebSite();
    // A change notice from any thread: a repaint is due.
    void changed();
    void scheduleRefresh();
    void refresh();
    bool seen() const;  // shown and not minimised
    void showHostEntries(const WindowState::View& view);
    ToolbarButton* findButton(int command);
    const ToolbarButton* findButton(int command) const;

    std::string m_settingsPath;
    DialogBase m_base;
    // What every thread writes and the widgets show; the destructor ends the writers first.
    WindowState m_state;

    QToolBar* m_toolBar = nullptr;
    QWidget* m_hostGap = nullptr;        // slots 2..31: the HostBox's place in the toolbar
    int m_hostGapWidth = 0;              // its width in simple mode, its least in Advanced mode
    QAction* m_fillerAction = nullptr;   // room after the last slot (simple mode)
    QComboBox* m_hostBox = nullptr;
    QToolButton* m_webButton = nullptr;
    QAction* m_webAction = nullptr;
    QAction* m_separatorAfterTrace = nullptr;  // slot 36
    QAction* m_separatorAfterPoll = nullptr;   // slot 38
    std::map<int, ToolbarButton> m_buttons;    // by command id
    QWidget* m_body = nullptr;                 // holds the ResultList and the progress bar
    QTreeView* m_list = nullptr;
    ResultsModel* m_model = nullptr;            // the list's model, a view of the results table
    int m_lastColumnWidth = 0;                 // the last column's own width (it stretches beyond)
    bool m_stretching = false;                 // the window sets a width, not the user
    QProgressBar* m_progress = nullptr;
    QLabel* m_statusLabel = nullptr;           // the StatusLine's one text
    StatusAnnouncer* m_announcer = nullptr;  // its voice for assistive tools (a child of it)
    QMenu* m_optionsMenu = nullptr;            // "&Options" of the current menu bar

    QRect m_advancedRect;                      // client geometry Advanced mode returns to
    std::string m_hostBuffer;
    int m_contextRow = 0;
    TimelineWindow* m_timeline = nullptr;      // a window of its own, a child of this one

    bool m_closePending = false;               // a close request waits for the command to end
    bool m_closeSequenceDone = false;

    // Repaints: what the widgets show of the state, and when they were last brought up to date.
    uint64_t m_shownStatus = 0;
    uint64_t m_shownHostList = 0;
    QTimer* m_refreshTimer = nullptr;
    QElapsedTimer m_sinceRefresh;
    bool m_refreshWhenShown = false;  // changes came while nothing of the window could be seen
    // Set by the change notice and cleared by the repaint: one posted repaint at a time.
    std::shared_ptr<struct ChangeNotice> m_notice;

    BackgroundTask* m_task = nullptr;          // the command thread (a child object)

    LinkTestUi m_linkTestUi;
};

}  // namespace tarvelin
