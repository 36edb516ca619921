// WindowState: the WindowPort over plain values behind one lock. Workers and the UI thread
// write it; the window reads it whole (view()) when told that it changed and shows what
// changed. It is also the TraceSink of the traces it runs: their hops land in the results table.
#pragma once

#include "shared/WindowPort.h"
#include "probes/Traceroute.h"
#include "results/ResultsTable.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tarvelin {

class WindowState : public WindowPort, public TraceSink {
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
        bool traceRunning = false;
    };

    WindowState();
    ~WindowState() override;

    // Called after every change (any thread, outside the lock); the window posts itself a repaint.
    void setListener(std::function<void()> listener);
    View view() const;

    // Removes a typed host from the HostBox's list (the user's choice); game servers stay. The
    // box keeps the text it shows. True when the entry went.
    bool forgetHost(size_t index);
    // The UI thread keeps the edit field's text here as the user types.
    void setHostBoxText(const std::string& text);
    // Ends the current trace's worker whatever it does (the window is closing).
    void dropTrace();

    // WindowPort
    ResultsTable& results() override { return m_results; }
    void batch(const std::function<void()>& fn) override;
    std::string hostBoxText() override;
    void rememberHost(const std::string& text) override;
    std::vector<HostEntry> hostEntries() override;
    void appendHostEntry(const HostEntry& entry) override;
    void setHostBoxEnabled(bool on) override;
    void setResultListEnabled(bool on) override;
    void setStatusText(const std::string& text) override;
    std::string statusText() override;
    void enableButton(int command, bool on) override;
    bool isButtonEnabled(int command) override;
    void setButtonImage(int command, int image) override;
    void enableCommandButtons(bool on) override;
    void enableMenuItem(int command, bool on) override;
    void setProgressRange(uint16_t maximum) override;
    void setProgressPosition(int position) override;
    void setCurrentTrace(std::unique_ptr<TraceRequest> trace) override;
    bool traceRunning() override;
    // Aborts the current trace and waits for its worker (quick: its waits wake at the abort).
    void abortTrace() override;

    // TraceSink (the trace worker): a hop becomes a row, the completion sets the final state.
    void deliverHop(const HopReport& hop) override;
    void postCompletion(uint16_t code) override;

private:
    // Runs a change under the lock and tells the listener once the outermost change is done.
    template <class F>
    void change(F&& fn);
    // Leaves a batch or change: at the outermost level lets the lock go, ends retired traces and
    // tells the listener.
    void leave(std::unique_lock<std::recursive_mutex>& lock);

    mutable std::recursive_mutex m_mutex;
    int m_depth = 0;                         // nesting of batch() and change()
    bool m_changed = false;                  // something changed inside the current batch
    std::function<void()> m_listener;
    View m_view;
    std::string m_hostBoxText;
    // The current trace; its worker may have ended. Shared so that an abort can wait for the
    // worker without holding the lock the worker's completion needs.
    std::shared_ptr<TraceRequest> m_trace;
    bool m_traceCompleted = false;           // the current trace's worker reported its end
    int m_earlyCompletions = 0;              // completions that came before their trace was set
    // Traces replaced inside a batch: ended (their workers joined) once the lock is let go.
    std::vector<std::shared_ptr<TraceRequest>> m_retired;
    ResultsTable m_results;
};

}  // namespace tarvelin
