// What the core's operations (Ping, Traceroute, polling, DNS lookup, Link Test) need of the
// window: the results table, the status line, the control states, the progress bar, the host
// box's text and list, and the current trace. Questions to the user go through LinkTestDialogs.
//
// Every method may be called from any thread and returns at once: nothing waits for the UI
// thread. The implementation (WindowState) keeps the values; the window is told that something
// changed and shows the new values with its next repaint.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tarvelin {

class ResultsTable;
class TraceRequest;

// An entry of the HostBox: its text and its entry tag (0 for a typed host,
// (UTC offset << 16) | 128 for a game server).
struct HostEntry {
    std::string text;
    uint32_t tag = 0;

    friend bool operator==(const HostEntry&, const HostEntry&) = default;
};

class WindowPort {
public:
    virtual ~WindowPort() = default;

    // The rows of the results list.
    virtual ResultsTable& results() = 0;

    // Runs fn with the window's values held, so that a group of calls inside fn lands as one
    // (no other thread's call comes between them). Calls inside fn may nest.
    virtual void batch(const std::function<void()>& fn) = 0;

    // HostBox: the text in its edit field (at most 259 bytes) and its list.
    virtual std::string hostBoxText() = 0;
    virtual void rememberHost(const std::string& text) = 0;
    virtual std::vector<HostEntry> hostEntries() = 0;
    virtual void appendHostEntry(const HostEntry& entry) = 0;
    virtual void setHostBoxEnabled(bool on) = 0;
    virtual void setResultListEnabled(bool on) = 0;

    // StatusLine.
    virtual void setStatusText(const std::string& text) = 0;
    virtual std::string statusText() = 0;

    // Toolbar buttons by command id; images of the toolbar strip (see CommandIds.h).
    virtual void enableButton(int command, bool on) = 0;
    virtual bool isButtonEnabled(int command) = 0;
    virtual void setButtonImage(int command, int image) = 0;
    // The command-button switch: 1002, 1003, 1005, 40013, 1010, 1013 in this order.
    virtual void enableCommandButtons(bool on) = 0;
    // Menu items by command id (cmd::kAdvanced, cmd::kSettings).
    virtual void enableMenuItem(int command, bool on) = 0;

    // Progress bar (driven by the Link Test alone).
    virtual void setProgressRange(uint16_t maximum) = 0;
    virtual void setProgressPosition(int position) = 0;

    // The current trace, which the port owns from its start. A new trace ends the old one's
    // worker; traceRunning() is false once the worker has reported its completion.
    virtual void setCurrentTrace(std::unique_ptr<TraceRequest> trace) = 0;
    virtual bool traceRunning() = 0;
    // Ends the current trace's worker within its current wait (a stopped Link Test); the
    // completion comes as after any end. The one call that waits, and never for the UI thread.
    virtual void abortTrace() = 0;
};

}  // namespace tarvelin
