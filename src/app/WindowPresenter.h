// WindowPresenter: the window as a client of the engine, without widgets. Commands (from the
// menus, the toolbar and the row menu) become engine operations with the user's settings; the
// engine's events become the window's state: status texts, button states and images, the
// progress bar, the Link Test's boxes. The widgets (MainWindow) only show that state.
#pragma once

#include "app/LinkTestDialogs.h"
#include "app/WindowState.h"
#include "engine/Engine.h"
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
    // of the status texts and the Link Test's boxes (called on the engine's threads too).
    WindowPresenter(Engine& engine, WindowState& state, Options& options, LinkTestDialogs& dialogs,
                    WhoisTarget whoisTarget, const TextCatalog& texts = englishTexts());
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
    std::map<OperationId, std::function<void(const std::string&)>> m_whoisReplies;
    std::map<OperationId, WhoisReplyEvent> m_whoisOutcomes;
    std::map<OperationId, std::function<void(const std::string&)>> m_whoisStatus;
    std::function<void()> m_commandEnded;
};

}  // namespace tarvelin
