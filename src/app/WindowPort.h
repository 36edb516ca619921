// What the core's operations (Ping, Traceroute, polling, DNS lookup, Link Test, settings) need
// of the main window: its ResultList, HostBox, StatusLine, toolbar, progress bar, menu and
// placement. The main window implements it; tests may implement it over plain data.
//
// Every method may be called from any thread. The window carries each call out on the UI thread
// and waits for it (the synchronous request of a worker); called on the UI thread it runs
// directly. Once the window is shutting down, calls from other threads return a neutral value
// (0, empty, false) instead of waiting for a UI thread that will not answer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tarvelin {

class TraceRequest;

// An entry of the HostBox: its text and its entry tag (0 for a typed host,
// (UTC offset << 16) | 128 for a game server).
struct HostEntry {
    std::string text;
    uint32_t tag = 0;
};

// The dialog base units of the dialog font: average character width and character height, px.
struct DialogBase {
    int width = 0;
    int height = 0;
};

// A rectangle in pixels.
struct PixelRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

class WindowPort {
public:
    virtual ~WindowPort() = default;

    // Runs fn on the UI thread and waits, so that a group of calls inside fn is applied as one
    // request (no other thread's request comes between them). Port calls made inside fn run
    // directly.
    virtual void invoke(const std::function<void()>& fn) = 0;

    // Waits until condition() holds. On the UI thread the wait keeps serving the other threads'
    // pending requests (never user input), so a worker blocked in a request can get on.
    virtual void waitUntil(const std::function<bool()>& condition) = 0;

    // ResultList: rows are positions from the top, starting at 0; cells hold at most 259 chars.
    virtual int rowCount() = 0;
    virtual std::string cell(int row, int column) = 0;
    virtual int iconIndex(int row) = 0;          // -1 = no icon
    virtual uint32_t itemValue(int row) = 0;
    virtual void setCell(int row, int column, const std::string& text) = 0;
    virtual void setIconAndValue(int row, int icon, uint32_t value) = 0;
    virtual void addResultRow(const std::string& rowText, int icon) = 0;  // tab-separated
    virtual void deleteRow(int row) = 0;
    virtual void clearRows() = 0;
    virtual std::string columnTitle(int column) = 0;
    virtual int columnWidth(int column) = 0;     // pixels
    virtual void setColumnWidth(int column, int pixels) = 0;
    virtual void setResultListEnabled(bool on) = 0;

    // HostBox.
    virtual std::string hostBoxText() = 0;       // the raw edit text, at most 259 chars
    virtual void rememberHost(const std::string& text) = 0;
    virtual std::vector<HostEntry> hostEntries() = 0;
    virtual void appendHostEntry(const HostEntry& entry) = 0;
    virtual void setHostBoxEnabled(bool on) = 0;

    // StatusLine: the text is shown and painted at once.
    virtual void setStatusText(const std::string& text) = 0;
    virtual std::string statusText() = 0;

    // Toolbar buttons by command id; images of the toolbar strip (see CommandIds.h).
    virtual void enableButton(int command, bool on) = 0;
    virtual bool isButtonEnabled(int command) = 0;
    virtual void setButtonImage(int command, int image) = 0;
    // The command-button switch: 1002, 1003, 1005, 40013, 1010, 1013 in this order.
    virtual void enableCommandButtons(bool on) = 0;

    // Progress bar (driven by the Link Test alone).
    virtual void setProgressRange(uint16_t maximum) = 0;
    virtual void setProgressPosition(int position) = 0;

    // The menu bar's Options menu (position Advanced + 1); items addressed by position.
    virtual void enableOptionsMenuItem(int position, bool on) = 0;

    // The current trace, owned by the window. A trace is registered as soon as it starts, from
    // whichever thread starts it; the window drops it when it handles the trace's completion.
    virtual void setCurrentTrace(std::unique_ptr<TraceRequest> trace) = 0;
    virtual bool traceRunning() = 0;

    // Placement, for the settings file: the window's restored (normal) rectangle relative to the
    // desktop work area, and moving and sizing it there.
    virtual PixelRect restoredGeometry() = 0;
    virtual void setGeometryInWorkArea(const PixelRect& rect) = 0;

    virtual DialogBase dialogBase() = 0;
};

}  // namespace tarvelin
