// The poll thread and TogglePolling. The thread keeps no statistics of its own: each visit reads
// the row back from the list, sends one echo and writes the row's new figures.
#include "poll/PollEngine.h"

#include "app/CommandIds.h"
#include "app/Options.h"
#include "app/StringTable.h"
#include "app/WindowPort.h"
#include "poll/PollStatistics.h"
#include "probes/EchoProbe.h"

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
// The address cell of a hop that did not answer: never pinged.
constexpr std::string_view kSilentHop = "0.0.0.0 ";

// The one poll thread of the process. Only its own life and its sleeps are guarded by mutexes;
// polling itself is steered by PollState alone.
class PollThread final {
public:
    // At the end of the process the window may be gone already: only the thread is ended here
    // (the main window ends it properly with StopPollThread before it goes).
    ~PollThread()
    {
        if (m_thread.joinable()) {
            requestQuit();
            m_thread.join();
        }
    }

    void start(WindowPort& window)
    {
        std::lock_guard lock(m_lifeMutex);
        if (m_thread.joinable())
            return;
        m_window = &window;
        m_quit.store(false);
        m_exited.store(false);
        m_thread = std::thread([this] { run(); });
    }

    void stop()
    {
        std::lock_guard lock(m_lifeMutex);
        if (!m_thread.joinable())
            return;
        requestQuit();
        // The thread may be waiting in a request to the window; on the UI thread the wait
        // serves it so the thread can get to its end.
        m_window->waitUntil([this] { return m_exited.load(); });
        m_thread.join();
        m_window = nullptr;
        // With no thread left nobody would answer a stop's handshake: leave the state idle.
        PollState& state = pollState();
        state.Mode.store(PollState::kIdle);
        state.CurrentRow.store(state.FirstRow.load());
    }

    bool alive() const { return !m_exited.load(); }

    // Ends a sleep early when Mode has changed: a stop need not sit out a long pause, a start
    // need not wait for the rest of an idle pass.
    void wake()
    {
        { std::lock_guard lock(m_sleepMutex); }  // a sleeper is either waiting or sees the change
        m_wake.notify_all();
    }

private:
    void requestQuit()
    {
        m_quit.store(true);
        wake();
    }

    void run()
    {
        // The lowest priority the platform gives a thread: polling must never slow the game.
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
        PollState& state = pollState();
        while (!m_quit.load()) {
            const bool running = state.running();
            state.CurrentRow.store(state.FirstRow.load());
            if (running) {
                rowLoop(state);
                continue;  // straight to the handshake's CurrentRow := FirstRow
            }
            sleepFor(kIdlePass, [&state] { return state.running(); });
        }
        m_exited.store(true);
    }

    // Visits rows from CurrentRow on until polling stops.
    void rowLoop(PollState& state)
    {
        const auto stopped = [&state] { return !state.running(); };
        bool echoSentThisPass = false;
        while (!m_quit.load()) {
            const int row = state.CurrentRow.load();
            const Visit v = visit(state, row);
            echoSentThisPass |= v.echoSent;
            sleepFor(std::chrono::milliseconds(options().pingPause()), stopped);

            const int next = state.CurrentRow.fetch_add(1) + 1;
            if (!state.running())
                return;
            // The row count as the visit last read it: the list only grows while polling runs,
            // so a row added since is taken in on the next pass.
            const int last = state.LastRow.load();
            if (next >= v.rowCount || (last != -1 && last < next)) {
                state.CurrentRow.store(state.FirstRow.load());
                // A pass that pinged nobody (every row a silent hop) would otherwise spin on the
                // window with a pause of 0; it rests for one idle pass instead.
                if (!echoSentThisPass)
                    sleepFor(kIdlePass, stopped);
                echoSentThisPass = false;
            }
            if (!state.running())
                return;
        }
    }

    struct Visit {
        bool echoSent = false;  // the row was pinged
        int rowCount = 0;       // the list's row count as last read during the visit
    };

    // One visit of one row: read it back, ping it, write its new figures.
    Visit visit(PollState& state, int row)
    {
        WindowPort& window = *m_window;
        Visit v;
        std::string packets, bestWorst;
        uint32_t total = 0;
        bool pinging = false;
        m_address.clear();
        // The read-back and the status text in one request. Mode is tested in the same request
        // as the status write, so a stop's "Continuous ping halted" is never overwritten by the
        // row that was about to start.
        window.invoke([&] {
            v.rowCount = window.rowCount();
            if (row < 0 || row >= v.rowCount)
                return;
            packets = window.cell(row, column::kPackets);
            bestWorst = window.cell(row, column::kBestWorst);
            m_address = window.cell(row, column::kAddress);
            total = window.itemValue(row);
            if (m_address == kSilentHop || !state.running())
                return;
            pinging = true;
            window.setStatusText(formatText(text::kPollPinging, {m_address}));
        });
        if (!pinging)
            return v;
        v.echoSent = true;

        const RowCounts before = ReadRowCounts(packets, bestWorst, total);
        // Read afresh for every echo: the Options dialog or a Link Test may have changed them.
        const Options& o = options();
        const bool answered = EchoProbe(m_address, o.pingBuff(), o.ttl(), 0, o.maxTimeout(),
                                        kEchoNoReverseLookup, m_echo);
        const PollVisit result = ApplyEcho(before, answered, m_echo.RoundTripTime);

        // The writes and the row count for the end of the visit in one request.
        window.invoke([&] {
            writeFigures(state, window, row, result);
            v.rowCount = window.rowCount();
        });
        return v;
    }

    // Every write tests Mode afresh: once polling has stopped, the rest of the row's writes are
    // dropped and a late answer never shows.
    static void writeFigures(const PollState& state, WindowPort& window, int row,
                             const PollVisit& result)
    {
        if (result.pingTime) {
            if (!state.running())
                return;
            window.setCell(row, column::kPingTime, *result.pingTime);
        }
        if (!state.running())
            return;
        window.setCell(row, column::kLoss, result.loss);
        if (result.average) {
            if (!state.running())
                return;
            window.setCell(row, column::kPingAvg, *result.average);
            if (!state.running())
                return;
            window.setCell(row, column::kBestWorst, *result.bestWorst);
        }
        if (!state.running())
            return;
        window.setCell(row, column::kPackets, result.packets);
        if (!state.running())
            return;
        window.setIconAndValue(row, result.icon, result.counts.total);
    }

    // Sleeps, waking early for the end of the thread or when `early` turns true.
    template <class Early>
    void sleepFor(std::chrono::milliseconds duration, const Early& early)
    {
        if (duration.count() <= 0)
            return;
        std::unique_lock lock(m_sleepMutex);
        m_wake.wait_for(lock, duration, [&] { return m_quit.load() || early(); });
    }

    std::mutex m_lifeMutex;             // start and stop of the thread
    std::thread m_thread;               // the poll thread
    WindowPort* m_window = nullptr;     // the window whose list is polled
    std::atomic<bool> m_quit{false};    // the thread is asked to end
    std::atomic<bool> m_exited{true};   // no thread, or it has left its loop
    std::mutex m_sleepMutex;            // pairs with m_wake
    std::condition_variable m_wake;     // ends a sleep early (end of the thread, Mode changed)
    std::string m_address;              // the row's address cell, reused from visit to visit
    EchoResult m_echo;                  // reused from visit to visit
};

PollThread& pollThread()
{
    static PollThread thread;
    return thread;
}

// The stop's handshake marker: any value the poll thread would not store on its own.
int32_t markerFor(int32_t first) { return first == -2 ? -3 : -2; }

}  // namespace

PollState& pollState()
{
    static PollState state;
    return state;
}

void StartPollThread(WindowPort& window) { pollThread().start(window); }

void StopPollThread() { pollThread().stop(); }

void TogglePolling(WindowPort& window)
{
    PollState& state = pollState();
    if (state.running()) {
        state.Mode.store(PollState::kIdle);
        state.CurrentRow.store(markerFor(state.FirstRow.load()));
        pollThread().wake();
        window.setStatusText(std::string(text::kPollHalted));
        window.setButtonImage(cmd::kPoll, image::kPoll);
        if (!pollThread().alive()) {
            // No thread to answer the handshake (ended or never started).
            state.CurrentRow.store(state.FirstRow.load());
            return;
        }
        // CurrentRow comes back to FirstRow only through the poll thread, after the last list
        // write of the row in progress; the wait serves the thread's requests meanwhile.
        window.waitUntil([&state] {
            return !state.running() && state.CurrentRow.load() == state.FirstRow.load();
        });
        return;
    }
    if (window.rowCount() == 0)
        return;
    window.setButtonImage(cmd::kPoll, image::kStopPoll);
    state.Mode.store(PollState::kRunning);
    pollThread().wake();
}

}  // namespace tarvelin
