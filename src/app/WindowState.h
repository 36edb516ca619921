// WindowState: what the window shows besides the results, as plain values behind one lock: the
// status line, the host box's list and text, the buttons' states and images, the menu items, the
// progress bar. The presenter writes it from the engine's events (on their threads) and from the
// commands (on the UI thread); the window reads it whole (view()) when told that it changed and
// shows what changed. Nobody ever waits for the window here.
#pragma once

#include "shared/HostList.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tarvelin {

class WindowState {
public:
    // What the window shows, as one consistent copy.
    struct View {
        std::string statusText;
        uint64_t statusVersion = 0;               // raised by every status write, also of the same text
        std::map<int, bool> buttonEnabled;        // by command id; absent = enabled
        std::map<int, int> buttonImage;           // by command id; absent = the button's own
        std::map<int, bool> menuItemEnabled;      // by command id; absent = enabled
        uint16_t progressMaximum = 100;
        int progressPosition = 0;
        bool hostBoxEnabled = true;
        bool resultListEnabled = true;
        std::vector<HostEntry> hostEntries;
        uint64_t hostListVersion = 0;             // raised when the list changed from the core
        int hostSelected = -1;                    // the entry the box shows after that change; -1 keeps its text
    };

    WindowState();
    virtual ~WindowState();

    // Called after every change (any thread, outside the lock); the window posts itself a repaint.
    void setListener(std::function<void()> listener);
    View view() const;
    // Tells the listener that something the window shows changed elsewhere (the results).
    void touch();

    // Removes a typed host from the HostBox's list (the user's choice); game servers stay. The
    // box keeps the text it shows. True when the entry went.
    bool forgetHost(size_t index);
    // The UI thread keeps the edit field's text here as the user types.
    void setHostBoxText(const std::string& text);

    // Runs fn with the values held, so that a group of calls inside fn lands as one (no other
    // thread's call comes between them). Calls inside fn may nest.
    void batch(const std::function<void()>& fn);
    // HostBox: the text in its edit field (at most 259 bytes) and its list.
    std::string hostBoxText();
    // Moves text to the top of the list and shows it. Virtual so that a test can keep the hosts.
    virtual void rememberHost(const std::string& text);
    std::vector<HostEntry> hostEntries();
    void appendHostEntry(const HostEntry& entry);
    void setHostBoxEnabled(bool on);
    void setResultListEnabled(bool on);
    // StatusLine. Virtual so that a test can keep the sequence.
    virtual void setStatusText(const std::string& text);
    std::string statusText();
    // Toolbar buttons by command id; images of the toolbar strip (see CommandIds.h).
    void enableButton(int command, bool on);
    bool isButtonEnabled(int command);
    void setButtonImage(int command, int image);
    int buttonImage(int command);  // -1: the button's own
    // The command-button switch: 1002, 1003, 1005, 40013, 1010, 1013 in this order.
    void enableCommandButtons(bool on);
    // Menu items by command id (cmd::kAdvanced, cmd::kSettings).
    void enableMenuItem(int command, bool on);
    // Progress bar (driven by the Link Test alone).
    void setProgressRange(uint16_t maximum);
    void setProgressPosition(int position);

private:
    // Runs a change under the lock and tells the listener once the outermost change is done.
    template <class F>
    void change(F&& fn);
    // Leaves a batch or change: at the outermost level lets the lock go and tells the listener.
    void leave(std::unique_lock<std::recursive_mutex>& lock);

    mutable std::recursive_mutex m_mutex;
    int m_depth = 0;                         // nesting of batch() and change()
    bool m_changed = false;                  // something changed inside the current batch
    std::function<void()> m_listener;
    View m_view;
    std::string m_hostBoxText;
};

}  // namespace tarvelin
