// The main window: toolbar with the HostBox and the web-site button, the ResultList, the
// progress bar and the StatusLine, the two modes, and the command table every command ends in.
// It is the WindowPort of the core's operations (each call carried out on the UI thread) and the
// TraceSink of the traceroute workers; it owns the current trace.
//
// Tests drive it like a user: construct, show(), runCommand(id), then read the state through the
// WindowPort methods and the few accessors below. Everything here runs on the UI thread except
// the WindowPort and TraceSink methods, which may be called from any thread.
#pragma once

#include "app/WindowPort.h"
#include "linktest/ui/LinkTestUi.h"
#include "probes/Traceroute.h"

#include <QMainWindow>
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
class QTreeWidget;
class QUrl;

namespace tarvelin {

class MainWindow final : public QMainWindow, public WindowPort, public TraceSink {
    Q_OBJECT
public:
    // Builds the window in start-up order: icon, toolbar, ResultList, settings file, poll
    // thread, mode with the start message, default game server. settingsPath: the settings
    // file to read at start and write at close; nullopt takes SettingsFilePath().
    explicit MainWindow(std::optional<std::string> settingsPath = std::nullopt);
    // Ends what still runs (Link Test, poll thread, trace) before the widgets go: cross-thread
    // calls still waiting for this window are released and those queued for it dropped.
    ~MainWindow() override;

    // The command table: menus, toolbar, row menu and web-site button all end here. Ids that are
    // not in the table do nothing. Menu items reach it through the queue, after the menu closed.
    void runCommand(int id);

    // ---- Accessors (UI thread) ----
    QTreeWidget* resultList() const { return m_list; }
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

    // Tests: the web-site command hands its URL to opener instead of the desktop; an empty
    // function restores the desktop.
    static void setUrlOpenerForTests(std::function<void(const QUrl&)> opener);

    // ---- WindowPort (any thread) ----
    void invoke(const std::function<void()>& fn) override;
    void waitUntil(const std::function<bool()>& condition) override;
    int rowCount() override;
    std::string cell(int row, int column) override;
    int iconIndex(int row) override;
    uint32_t itemValue(int row) override;
    void setCell(int row, int column, const std::string& text) override;
    void setIconAndValue(int row, int icon, uint32_t value) override;
    void addResultRow(const std::string& rowText, int icon) override;
    void deleteRow(int row) override;
    void clearRows() override;
    std::string columnTitle(int column) override;
    int columnWidth(int column) override;
    void setColumnWidth(int column, int pixels) override;
    void setResultListEnabled(bool on) override;
    std::string hostBoxText() override;
    void rememberHost(const std::string& text) override;
    std::vector<HostEntry> hostEntries() override;
    void appendHostEntry(const HostEntry& entry) override;
    void setHostBoxEnabled(bool on) override;
    void setStatusText(const std::string& text) override;
    std::string statusText() override;
    void enableButton(int command, bool on) override;
    bool isButtonEnabled(int command) override;
    void setButtonImage(int command, int image) override;
    void enableCommandButtons(bool on) override;
    void setProgressRange(uint16_t maximum) override;
    void setProgressPosition(int position) override;
    void enableOptionsMenuItem(int position, bool on) override;
    // Every trace whose worker reports to this window must be registered exactly once; the
    // window drops it (joining its worker) when it handles the completion, also when the
    // completion came before the registration. A null trace changes nothing.
    void setCurrentTrace(std::unique_ptr<TraceRequest> trace) override;
    bool traceRunning() override;
    PixelRect restoredGeometry() override;
    void setGeometryInWorkArea(const PixelRect& rect) override;
    DialogBase dialogBase() override;

    // ---- TraceSink (worker threads) ----
    bool deliverHop(const HopReport& hop, const std::function<bool()>& abortRequested) override;
    void postCompletion(uint16_t code) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    QMenu* createPopupMenu() override;

private:
    struct ToolbarButton {
        QAction* action = nullptr;
        int image = -1;
    };

    void createToolbar();
    QAction* addCommandButton(int command, int image, int tooltipId);
    void buildMenu(bool advanced);
    void createStatusLine(bool sizeGrip, const std::string& text);
    void applyMode(const std::optional<std::string>& text);
    void layoutBody();
    void fitHostListWidth();
    QSize simpleModeSize();
    int separatorWidth() const;
    void pickDefaultServer();
    void closeSequence();
    void handleTraceCompletion(uint16_t code);
    void showContextMenu(const QPoint& pos);
    void dnsLookup();
    void traceroute();
    void openWebSite();
    ToolbarButton* findButton(int command);
    const ToolbarButton* findButton(int command) const;

    std::string m_settingsPath;
    DialogBase m_base;

    QToolBar* m_toolBar = nullptr;
    QWidget* m_hostGap = nullptr;        // slots 2..31: the HostBox's place in the toolbar
    QComboBox* m_hostBox = nullptr;
    QToolButton* m_webButton = nullptr;
    QAction* m_webAction = nullptr;
    QAction* m_separatorAfterTrace = nullptr;  // slot 36
    QAction* m_separatorAfterPoll = nullptr;   // slot 38
    std::map<int, ToolbarButton> m_buttons;    // by command id
    QWidget* m_body = nullptr;                 // holds the ResultList and the progress bar
    QTreeWidget* m_list = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_statusLabel = nullptr;           // the StatusLine's one text
    QMenu* m_optionsMenu = nullptr;            // "&Options" of the current menu bar
    bool m_optionsItemEnabled[2] = {true, true};  // by position, kept across menu changes

    QRect m_advancedRect;                      // client geometry Advanced mode returns to
    std::string m_hostBuffer;
    int m_contextRow = 0;

    std::unique_ptr<TraceRequest> m_trace;     // the current trace
    int m_unclaimedCompletions = 0;            // completions handled before their trace was registered

    int m_servingWorker = 0;                   // worker call groups being run (invoke)
    int m_commandDepth = 0;                    // commands running (nested through waits)
    bool m_closePending = false;               // a close request waits for the commands to end
    bool m_closeSequenceDone = false;

    LinkTestUi m_linkTestUi;
    // Cleared when the window goes; posted hop and completion events look at it first.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace tarvelin
