// The poll thread and TogglePolling. Each visit reads one row from the results table, sends one
// echo and writes the row's new figures back, all without the window: the window repaints
// what changed when it is told.
#include "poll/PollEngine.h"

#include "shared/CommandIds.h"
#include "shared/Options.h"
#include "shared/StringTable.h"
#include "shared/WindowPort.h"
#include "poll/PollStatistics.h"
#include "probes/EchoProbe.h"
#include "probes/EchoSocket.h"
#include "results/CellText.h"
#include "results/ResultsTable.h"
#include "shared/CancelSignal.h"

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tarvelin {

namespace {

constexpr std::chrono::milliseconds kIdlePass{100};

// The one poll thread of the process.
class PollThread final {
public:
    // At the end of the process the window may be gone already: only the thread is ended here
    // (the main window ends it properly with StopPollThread before it goes).
    ~PollThread() { stop(); }

    void start(WindowPort& window)
    {
        std::lock_guard lock(m_lifeMutex);
        if (m_thread.joinable())
            return;
        m_window = &window;
        m_quit.store(false);
        m_thread = std::thread([this] { run(); });
    }

    void stop()
    {
        std::lock_guard lock(m_lifeMutex);
        if (!m_thread.joinable())
            return;
        {
            std::lock_guard sleep(m_sleepMutex);
            m_quit.store(true);
            m_cancel.fire();
        }
        m_wake.notify_all();
        m_thread.join();  // its echo wakes at the cancel: quick
        m_window = nullptr;
        PollState& state = pollState();
        state.Mode.store(PollState::kIdle);
        state.CurrentRow.store(state.FirstRow.load());
    }

    // A new polling run begins (or the running one ends): ends a sleep and an echo in flight.
    // A stop puts CurrentRow back to the first row under the lock the thread moves it under.
    void changed(bool started)
    {
        {
            std::lock_guard lock(m_sleepMutex);
            ++m_session;
            if (!started) {
                m_cancel.fire();
                PollState& state = pollState();
                state.CurrentRow.store(state.FirstRow.load());
            }
        }
        m_wake.notify_all();
    }

private:
    void run()
    {
        // The lowest priority the platform gives a thread: polling must never slow the game.
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
        PollState& state = pollState();
        for (;;) {
            uint64_t session = 0;
            {
                // Idle: sleep until polling starts or the thread ends; no wake-ups meanwhile.
                std::unique_lock lock(m_sleepMutex);
                m_wake.wait(lock, [&] { return m_quit.load() || state.running(); });
                if (m_quit.load())
                    return;
                session = m_session;
                m_cancel.reset();  // a stop before this run began is over
            }
            state.CurrentRow.store(state.FirstRow.load());
            rowLoop(state, session);
            m_sockets.close();  // nothing is kept open while polling rests
        }
    }

    bool current(const PollState& state, uint64_t session)
    {
        if (!state.running() || m_quit.load())
            return false;
        std::lock_guard lock(m_sleepMutex);
        return m_session == session;
    }

    // Visits rows from CurrentRow on until this run of polling ends.
    void rowLoop(PollState& state, uint64_t session)
    {
        const auto ended = [&] { return !current(state, session); };
        bool echoSentThisPass = false;
        while (!ended()) {
            const int row = state.CurrentRow.load();
            const Visit v = visit(state, session, row);
            echoSentThisPass |= v.echoSent;
            sleepFor(std::chrono::milliseconds(options().pingPause()), session);

            bool wrapped = false;
            {
                // Moving on is decided under the lock a stop takes: once polling has stopped,
                // CurrentRow is the stop's to set and this thread leaves it alone.
                std::lock_guard lock(m_sleepMutex);
                if (!state.running() || m_quit.load() || m_session != session)
                    return;
                const int next = state.CurrentRow.fetch_add(1) + 1;
                // The row count as the visit read it: the list only grows while polling runs,
                // so a row added since is taken in on the next pass.
                const int last = state.LastRow.load();
                if (next >= v.rowCount || (last != -1 && last < next)) {
                    state.CurrentRow.store(state.FirstRow.load());
                    wrapped = true;
                }
            }
            if (wrapped) {
                // A pass that pinged nobody (every row a silent hop) would otherwise spin with a
                // pause of 0; it rests for one idle pass instead.
                if (!echoSentThisPass)
                    sleepFor(kIdlePass, session);
                echoSentThisPass = false;
            }
        }
    }

    struct Visit {
        bool echoSent = false;  // the row was pinged
        int rowCount = 0;       // the list's row count when the visit read it
    };

    // One visit of one row: read it, ping it, write its new figures.
    Visit visit(PollState& state, uint64_t session, int row)
    {
        WindowPort& window = *m_window;
        ResultsTable& table = window.results();
        Visit v;
        const ResultsTable::RowAt at = table.rowAt(static_cast<std::size_t>(std::max(row, 0)));
        v.rowCount = static_cast<int>(at.size);
        if (row < 0 || !at.row || !at.row->pollable())
            return v;

        // The status text and the check that polling still runs in one batch, so a stop's
        // "Continuous ping halted" is never overwritten by the row that was about to start.
        const std::string address = cellText(*at.row, column::kAddress);
        bool pinging = false;
        window.batch([&] {
            if (!current(state, session))
                return;
            pinging = true;
            window.setStatusText(formatText(text::kPollPinging, {address}));
        });
        if (!pinging)
            return v;
        v.echoSent = true;

        // Read afresh for every echo: the Options dialog or a Link Test may have changed them.
        const Options& o = options();
        const int64_t sentAt = wallClockMs();
        const bool answered = echoProbe(at.row->address, o.pingBuff(), o.ttl(), 0, o.maxTimeout(),
                                        kEchoNoReverseLookup, m_echo, &m_cancel, &m_sockets);
        PollVisit result = applyEcho(at.row->counts, answered, m_echo.roundTripTime);
        result.timeMs = sentAt;

        // Once polling has stopped (or the list was emptied) a late answer is dropped.
        table.update(static_cast<std::size_t>(row), at.layout, [&](ResultRow& r) {
            if (!current(state, session))
                return false;
            applyVisit(r, result);
            return true;
        });
        return v;
    }

    // Sleeps, waking early for the end of the thread or of this run of polling.
    void sleepFor(std::chrono::milliseconds duration, uint64_t session)
    {
        if (duration.count() <= 0)
            return;
        std::unique_lock lock(m_sleepMutex);
        m_wake.wait_for(lock, duration, [&] { return m_quit.load() || m_session != session; });
    }

    std::mutex m_lifeMutex;             // start and stop of the thread
    std::thread m_thread;               // the poll thread
    WindowPort* m_window = nullptr;     // the window whose results are polled
    std::atomic<bool> m_quit{false};    // the thread is asked to end
    std::mutex m_sleepMutex;            // guards m_session; pairs with m_wake
    std::condition_variable m_wake;     // ends a sleep early (end of the thread, a new run)
    uint64_t m_session = 0;             // raised at every start and stop of polling
    CancelSignal m_cancel;              // ends an echo in flight when polling stops
    EchoResult m_echo;                  // reused from visit to visit
    EchoSockets m_sockets;              // kept open from visit to visit while polling runs
};

PollThread& pollThread()
{
    static PollThread thread;
    return thread;
}

}  // namespace

PollState& pollState()
{
    static PollState state;
    return state;
}

void startPollThread(WindowPort& window) { pollThread().start(window); }

void stopPollThread() { pollThread().stop(); }

void togglePolling(WindowPort& window)
{
    PollState& state = pollState();
    if (state.running()) {
        state.Mode.store(PollState::kIdle);
        pollThread().changed(false);
        window.setStatusText(std::string(text::kPollHalted));
        window.setButtonImage(cmd::kPoll, image::kPoll);
        return;
    }
    if (window.results().size() == 0)
        return;
    window.setButtonImage(cmd::kPoll, image::kStopPoll);
    state.Mode.store(PollState::kRunning);
    pollThread().changed(true);
}

void stopPolling(WindowPort& window)
{
    PollState& state = pollState();
    if (!state.running())
        return;
    // What the Poll command does before it toggles: the whole list, then stop.
    state.FirstRow.store(0);
    state.LastRow.store(-1);
    togglePolling(window);
}

}  // namespace tarvelin
