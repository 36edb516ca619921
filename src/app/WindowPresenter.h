// WindowPresenter: the window as a client of the engine, without widgets. Commands (from the
// menus, the toolbar and the row menu) become engine operations with the user's settings; the
// engine's events become the window's state: status texts, button states and images, the
// progress bar, the Link Test's boxes. The widgets (MainWindow) only show that state. While the
// user polls, the host itself (a Ping row, or the traced host) is watched as the monitor watches
// it, and its alerts go to the desktop's notifications.
#pragma once

#include "app/LinkTestDialogs.h"
#include "app/WindowState.h"
#include "engine/Engine.h"
#include "monitor/AlertSink.h"
#include "shared/Options.h"
#include "shared/TextCatalog.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <mutex>
#include <string>

namespace tarvelin {

class WindowPresenter final : public EngineListener {
public:
    // options: the user's settings, which every command reads when it starts; texts: the language
    // of the status texts and the Link Test's boxes (called on the engine's threads too). alerts:
    // who hears of the polled host's alerts (the desktop's notifications), told on the poll's
    // thread; none: no alerts. It must outlive the presenter.
    WindowPresenter(Engine& engine, WindowState& state, Options& options, LinkTestDialogs& dialogs,
                    WhoisTarget whoisTarget, const TextCatalog& texts = englishTexts(),
                    AlertNotifier* alerts = nullptr);
    ~WindowPresenter() override;
    WindowPresenter(const WindowPresenter&) = delete;
    WindowPresenter& operator=(const WindowPresenter&) = delete;

    // ---- Commands (UI thread) ----
    // Each returns the operation it started (0: none), which a test may wait for.
    // Ping the host in the host box (or only empty the list when it is empty).
    OperationId ping();
    // Trace the route to the host in the host box; while a trace runs: abort it (returns the
    // trace's id).
    OperationId traceroute();
    // Poll the whole list; while polling: stop.
    OperationId togglePolling();
    // Poll one row (the row menu); while polling: stop.
    OperationId toggleRowPolling(int row);
    // Look the host box's host up; host: the host looked up (empty: nothing happens).
    OperationId dnsLookup(std::string* host = nullptr);
    // Who is host; onReply gets a non-empty reply (on the engine's thread) once the query has
    // ended: after its status and after the command-ended listener. onStatus gets each status
    // text of this query as the status line does (on the engine's thread), for a window other
    // than the main one that started it. address: the host's address where the caller knows it
    // (a row's). A host or address that is not public gets its answer at once, in the status
    // line and through onStatus, and no server is asked (returns 0).
    OperationId whois(const std::string& host, std::function<void(const std::string& reply)> onReply = {},
                      std::function<void(const std::string& status)> onStatus = {},
                      std::optional<IpAddress> address = std::nullopt);
    // Start a Link Test on the host box's host, or stop the running one.
    OperationId linkTest();

    // A command that waits on the network (Ping, DNS lookup, Who is) runs: the window takes no
    // other command meanwhile and shows the wait cursor.
    bool busy() const;
    // Called (on any thread) when such a command has ended.
    void setCommandEndedListener(std::function<void()> listener);

    Engine& engine() { return m_engine; }
    WindowState& state() { return m_state; }
    const TextCatalog& texts() const { return m_texts; }

    void onEngineEvent(const EngineEvent& event) override;

private:
    class Answers;

    void started(const StartedEvent& event);
    void ended(const EndedEvent& event);
    void showStatus(const StatusEvent& event);
    // A poll probe: fed to the alerts when it went to the host itself.
    void probed(const ProbeEvent& event);
    // The alerts' rules of the next poll the user starts (none: no alerts), taken by its start.
    void armAlerts();
    // The list now shows this host's Ping or route: the alerts call it so.
    void namedList();
    // The host box's text as a command takes it: moved to the top of the list; empty when the
    // box is empty.
    std::string takeHost();

    Engine& m_engine;
    WindowState& m_state;
    Options& m_options;
    LinkTestDialogs& m_dialogs;
    WhoisTarget m_whoisTarget;
    const TextCatalog& m_texts;
    std::unique_ptr<Answers> m_answers;

    // What runs, as the events told it; guarded by m_mutex.
    mutable std::mutex m_mutex;
    OperationId m_busy = 0;        // the command the window waits for
    OperationId m_linkTest = 0;    // the Link Test running
    OperationId m_trace = 0;       // a trace of the window's own (not the Link Test's)
    OperationId m_poll = 0;        // the poll the Poll button shows as running
    bool m_aborting = false;       // the user aborted that trace, and it has not ended yet
    std::string m_traceStatus;      // the current trace's last status (m_mutex)
    std::map<OperationId, std::function<void(const std::string&)>> m_whoisReplies;
    std::map<OperationId, WhoisReplyEvent> m_whoisOutcomes;
    std::map<OperationId, std::function<void(const std::string&)>> m_whoisStatus;
    std::function<void()> m_commandEnded;

    // The alerts, guarded by m_mutex.
    AlertNotifier* m_alertNotifier;
    std::optional<AlertRules> m_nextPollAlerts;  // for the user's poll about to start
    OperationId m_alertPoll = 0;                 // the poll whose host is watched
    std::shared_ptr<AlertSink> m_alertSink;      // its alerts
    std::string m_listName;                      // the host the list was made for, as the user named it
    std::optional<IpAddress> m_tracedHost;       // the last trace's host, once it answered
    std::map<size_t, bool> m_hostRows;           // rows known to be (or not be) the host itself
};

}  // namespace tarvelin
