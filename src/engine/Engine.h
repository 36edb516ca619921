// Engine: the diagnostics engine every front end drives. It owns the results table and the
// running operations; each operation takes its settings as a value, runs on a thread of its own
// and reports typed events (EngineEvents.h) to the registered listeners. The window, the report
// mode and the Link Test's dialogs are clients: none of them is a window the engine writes to.
//
// Rules the engine keeps for every client:
//  - an operation that empties the results (Ping, Traceroute, DNS lookup, clearResults) stops
//    polling first; once a poll is stopped, nothing of it is written any more;
//  - every wait on the network ends at once when its operation is stopped or the engine shuts
//    down;
//  - a new trace ends the one still running; one poll and one Link Test at a time.
#pragma once

#include "engine/EngineEvents.h"
#include "engine/LinkTestRun.h"
#include "probes/EchoProbe.h"
#include "probes/OwnerResolver.h"
#include "probes/Whois.h"
#include "results/ResultsTable.h"
#include "shared/ProbeSettings.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tarvelin {

class CancelSignal;

// The least time between two poll echoes to one host: ten a second at most, whatever PingPause
// says. Back-to-back echoes flood a home router, and a router that rate-limits its answers then
// reports loss that is not there.
inline constexpr std::chrono::milliseconds kPollSpacing{100};

// The engine's side effects, one seam each; the defaults are the real ones.
struct EngineSeams {
    EchoBackend backend = EchoBackend::Automatic;  // which ICMP sockets the echoes go out on
    NameService* names = nullptr;                  // the resolver; null: the system's
    std::function<int64_t()> wallClockMs;          // the time polling records; empty: the system clock
    // Who owns each row's network, looked up in the background as rows come and remembered for
    // the engine's life (the program's: systemOwnerLookup()); empty: no row gets an owner.
    OwnerResolver::Lookup owners;
    // The least time between two poll echoes to one host (polling, the Link Test's and the report
    // mode's rounds). Only benchmarks and tests that need the echoes back to back lower it.
    std::chrono::milliseconds pollSpacing = kPollSpacing;
};

// Where a WHOIS query goes.
struct WhoisTarget {
    std::string server;
    WhoisOptions options;
};

// One poll: which rows, with which settings, how often.
struct PollRequest {
    ProbeSettings settings;
    int firstRow = 0;
    int lastRow = -1;   // -1: to the end of the list, also rows added while it runs
    int rounds = 0;     // rounds of one probe per row, a round's probes in flight together; 0 until stopped
    std::chrono::milliseconds roundInterval{0};  // from the start of one round to the next
};

class Engine final {
public:
    explicit Engine(EngineSeams seams = {});
    // Stops every operation and waits for its thread.
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    ResultsTable& results() { return m_results; }
    const EngineSeams& seams() const { return m_seams; }

    // Listeners are added before the operations they want to hear of start, and removed only
    // once nothing runs (after shutdown()).
    void addListener(EngineListener& listener);
    void removeListener(EngineListener& listener);

    // One echo to host (name or address, up to settings.attempts tries); replaces the results
    // with its row.
    OperationId ping(const std::string& host, const ProbeSettings& settings);
    // Traces the route to host; every hop becomes a row as it is found.
    OperationId trace(const std::string& host, const ProbeSettings& settings);
    // Polls the rows (one running poll at a time: a running one is stopped first). Nothing is
    // polled, and 0 returned, when the results are empty.
    OperationId poll(const PollRequest& request);
    // Looks host up (a name forward, an address backward); on success its rows replace the
    // results.
    OperationId lookup(const std::string& host, AddressFamily family);
    // Asks target's server about host's domain; the reply comes as a WhoisReplyEvent.
    OperationId whois(const std::string& host, const WhoisTarget& target);
    // The Link Test (one at a time: 0 while one runs). answers must outlive it.
    OperationId linkTest(const LinkTestRequest& request, LinkTestAnswers& answers);

    // Asks an operation to end (the user's stop); returns at once. Its waits end now, and its
    // EndedEvent follows; a stopped Link Test says so ("Link Test stopped").
    void stop(OperationId op);
    // Stops the running poll at once: "Continuous ping halted", and not one more figure of it
    // lands in the results. Nothing happens when no poll runs.
    void stopPolling();
    // Lets the poll op finish the round under way (every probe of it lands), then end by itself:
    // what left is counted, as the hosts it went to count it (the report's Ctrl-C).
    void stopPollAfterRound(OperationId op);
    // Stops polling and empties the results.
    void clearResults();

    bool running(OperationId op) const;
    bool pollRunning() const;
    bool traceRunning() const;
    bool linkTestRunning() const;
    // Waits until the operation has ended; false when limit passed first.
    bool wait(OperationId op, std::optional<std::chrono::milliseconds> limit = std::nullopt);
    // Waits until the network owner of every row's address has been looked up, found or not, at
    // most limit; a fired cancel ends the wait. True when none is pending (at once without an
    // owner lookup). A probe never waits for an owner: only a front end that wants them does.
    bool waitForOwners(std::chrono::milliseconds limit, const CancelSignal* cancel = nullptr);

    // Ends every operation without a word (the program is closing) and waits for their threads.
    // No event comes after it returns.
    void shutdown();

private:
    friend class LinkTestRun;
    struct Job;

    void publish(const EngineEvent& event);
    // Asks for the owners of the rows a change brought (appended or replaced rows).
    void askOwners(const TableChange& change);
    std::shared_ptr<OwnerResolver> owners() const;
    ProbeContext probeContext() const { return {m_seams.backend, m_seams.names}; }
    int64_t nowMs() const;
    std::shared_ptr<Job> beginChild(Job& parent, OperationKind kind);
    void endJob(Job& job, uint32_t outcome);
    uint32_t runPing(Job& job, const std::string& host, const ProbeSettings& settings);
    uint32_t runTrace(Job& job, const std::string& host, const ProbeSettings& settings,
                      const std::function<void()>& onHop = {});
    // onVisit: after each row's figures landed (row index); deadline: give up then (false).
    uint32_t runPoll(Job& job, const PollRequest& request, const std::function<void(size_t)>& onVisit = {},
                     std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);

    std::shared_ptr<Job> newJob(OperationKind kind, OperationId parent = 0);
    void launch(const std::shared_ptr<Job>& job, std::function<uint32_t(Job&)> body);
    void reap();

    EngineSeams m_seams;
    ResultsTable m_results;

    mutable std::mutex m_listenersMutex;
    std::vector<EngineListener*> m_listeners;

    mutable std::mutex m_jobsMutex;
    std::condition_variable m_jobEnded;
    OperationId m_nextId = 1;
    std::map<OperationId, std::shared_ptr<Job>> m_jobs;  // started and not yet joined
    std::shared_ptr<Job> m_poll;       // the running poll, if any
    std::shared_ptr<Job> m_trace;      // the trace started last
    std::shared_ptr<Job> m_linkTest;   // the running Link Test
    bool m_shutDown = false;

    // The background owner lookup (none without the seam, and after shutdown()); its answers
    // land in the results table.
    mutable std::mutex m_ownersMutex;
    std::shared_ptr<OwnerResolver> m_owners;
};

}  // namespace tarvelin
