// CommandBar: the main window's toolbar. Slot by slot: the Link Test button, the HostBox in the
// room of thirty separators, the DNS, Who is, Ping, Traceroute and Poll buttons, and the web-site
// button; in simple mode only the Link Test button, the HostBox and the web-site button show.
// It shows the window state's button states and images and keeps the HostBox's list and text.
#pragma once

#include "app/WindowState.h"

#include <QKeySequence>
#include <QObject>
#include <QString>

#include <functional>
#include <map>

class QAction;
class QComboBox;
class QMainWindow;
class QToolBar;
class QToolButton;
class QWidget;

namespace tarvelin {

class CommandBar final : public QObject {
    Q_OBJECT
public:
    // runCommand: the window's command table.
    CommandBar(QMainWindow* window, WindowState& state, std::function<void(int command)> runCommand);

    QToolBar* toolBar() const { return m_toolBar; }
    QComboBox* hostBox() const { return m_hostBox; }
    QToolButton* webButton() const { return m_webButton; }
    // The button of a toolbar command (1002, 1003, 1005, 1010, 1013, 40013) or the web-site
    // button (40015); nullptr for any other id.
    QToolButton* button(int command) const;
    // The toolbar-strip image a command button shows now, -1 for an unknown id.
    int buttonImage(int command) const;
    int separatorWidth() const;

    // Simple mode shows the Link Test button, the HostBox at its own width and the web-site
    // button; Advanced mode every button, the HostBox taking the room a wider window has.
    void setAdvanced(bool advanced);
    // Shows the state's button states and images, and its host list when it changed.
    void show(const WindowState::View& view);

    // The keys of a command: Alt and a letter, shown in its tooltip; an empty sequence for a
    // command without one.
    static QKeySequence shortcut(int command);
    // The command Enter in the HostBox starts: Link Test in simple mode, Ping in Advanced mode.
    int enterCommand() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Button {
        QAction* action = nullptr;
        int image = -1;     // the image shown
        int ownImage = -1;  // the image it was made with
    };

    QAction* addCommandButton(int command, int image, int tooltipId);
    // The command's shortcut keys: they run it while its button shows and is enabled, and are
    // taken in any case, so that Alt and a letter never types into the HostBox.
    void addShortcut(int command);
    // A tooltip with the command's keys after it.
    static QString withKeys(const QString& tooltip, int command);
    void createHostBox();
    void showHostEntries(const WindowState::View& view);
    void fitHostListWidth();
    // The index of the typed host (not a game server) whose text is text, -1 when none is.
    int typedHostIndex(const QString& text);
    // Takes a typed host out of the HostBox's list; false for a game server.
    bool forgetHost(int index);

    // Draws the keyboard focus mark on a toolbar button after the button itself: the style
    // draws none on a tool button.
    bool paintFocusMark(QObject* button, QEvent* paint);

    QMainWindow* m_window;
    WindowState& m_state;
    std::function<void(int)> m_runCommand;
    QToolBar* m_toolBar = nullptr;
    QWidget* m_hostGap = nullptr;        // slots 2..31: the HostBox's place in the toolbar
    int m_hostGapWidth = 0;              // its width in simple mode, its least in Advanced mode
    QAction* m_fillerAction = nullptr;   // room after the last slot (simple mode)
    QComboBox* m_hostBox = nullptr;
    QToolButton* m_webButton = nullptr;
    QAction* m_separatorAfterTrace = nullptr;  // slot 36
    QAction* m_separatorAfterPoll = nullptr;   // slot 38
    std::map<int, Button> m_buttons;           // by command id
    uint64_t m_shownHostList = 0;              // the host list's version the box shows
    bool m_advanced = false;
    bool m_inButtonPaint = false;  // a button paints itself inside paintFocusMark
};

}  // namespace tarvelin
