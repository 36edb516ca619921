// The engine: its operations' threads, their events, and the operations small enough to read in
// one place (Ping, Traceroute, DNS lookup, Who is). Polling and the Link Test have files of their
// own.
#include "engine/Engine.h"

#include "engine/Job.h"
#include "probes/NameService.h"
#include "probes/Traceroute.h"
#include "results/CellText.h"
#include "results/PollStatistics.h"
#include "shared/CancelSignal.h"
#include "shared/StatusCodes.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

namespace tarvelin {

namespace {

Message status(MessageId id, std::vector<std::string> args = {}) { return {id, 0, std::move(args)}; }
Message statusCode(uint32_t code) { return {MessageId::Status, code, {}}; }

}  // namespace

Engine::Engine(EngineSeams seams) : m_seams(std::move(seams))
{
    if (m_seams.owners)
        m_owners = std::make_shared<OwnerResolver>(m_seams.owners, [this](const IpAddress& address, const OwnerAnswer& answer) {
            if (answer.found())
                m_results.setOwner(address, answer.owner);
        }, OwnerResolver::Settings{});
    m_results.setListener([this](const TableChange& change) {
        publish(RowsEvent{change});
        askOwners(change);
    });
}

Engine::~Engine()
{
    shutdown();
    m_results.setListener({});
}

void Engine::addListener(EngineListener& listener)
{
    const std::lock_guard lock(m_listenersMutex);
    m_listeners.push_back(&listener);
}

void Engine::removeListener(EngineListener& listener)
{
    const std::lock_guard lock(m_listenersMutex);
    std::erase(m_listeners, &listener);
}

void Engine::publish(const EngineEvent& event)
{
    std::vector<EngineListener*> listeners;
    {
        const std::lock_guard lock(m_listenersMutex);
        listeners = m_listeners;
    }
    for (EngineListener* listener : listeners)
        listener->onEngineEvent(event);
}

std::shared_ptr<OwnerResolver> Engine::owners() const
{
    const std::lock_guard lock(m_ownersMutex);
    return m_owners;
}

void Engine::askOwners(const TableChange& change)
{
    if (change.kind != TableChange::Kind::Appended && change.kind != TableChange::Kind::Reset)
        return;
    const std::shared_ptr<OwnerResolver> owners = this->owners();
    if (!owners)
        return;
    std::vector<ResultRow> rows;
    if (change.kind == TableChange::Kind::Appended) {
        if (auto row = m_results.row(change.row))
            rows.push_back(std::move(*row));
    } else {
        rows = m_results.rows();
    }
    for (const ResultRow& row : rows) {
        if (row.owner || row.silent || row.address.isUnspecified())
            continue;
        // Never waits: an address already answered comes back at once, any other is queued.
        if (const auto answer = owners->request(row.address); answer && answer->found())
            m_results.setOwner(row.address, answer->owner);
    }
}

bool Engine::waitForOwners(std::chrono::milliseconds limit, const CancelSignal* cancel)
{
    using namespace std::chrono_literals;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const std::shared_ptr<OwnerResolver> owners = this->owners();
        if (!owners)
            return true;
        bool pending = false;
        for (const ResultRow& row : m_results.rows())
            if (!row.owner && !row.silent && !row.address.isUnspecified() && !owners->cached(row.address)) {
                pending = true;
                break;
            }
        if (!pending)
            return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left <= 0ms)
            return false;
        // A few looks a second are enough for a wait of a second or two.
        const auto step = std::min<std::chrono::milliseconds>(left, 20ms);
        if (cancel != nullptr ? cancel->waitFor(step) : (std::this_thread::sleep_for(step), false))
            return false;
    }
}

int64_t Engine::nowMs() const { return m_seams.wallClockMs ? m_seams.wallClockMs() : wallClockMs(); }

// ---------------------------------------------------------------------------------------------
// Jobs: an operation's id, its cancel signal and its thread

std::shared_ptr<Engine::Job> Engine::newJob(OperationKind kind, OperationId parent)
{
    auto job = std::make_shared<Job>();
    job->kind = kind;
    job->parent = parent;
    const std::lock_guard lock(m_jobsMutex);
    job->id = m_nextId++;
    if (m_shutDown)
        job->cancel.fire();
    m_jobs[job->id] = job;
    return job;
}

std::shared_ptr<Engine::Job> Engine::beginChild(Job& parent, OperationKind kind)
{
    auto child = newJob(kind, parent.id);
    {
        const std::lock_guard lock(m_jobsMutex);
        parent.children.push_back(child);
        // A stop that came before the child existed reaches it too.
        if (parent.cancel.fired())
            child->cancel.fire();
        if (kind == OperationKind::Poll)
            m_poll = child;
        if (kind == OperationKind::Trace)
            m_trace = child;
    }
    publish(StartedEvent{child->id, kind, parent.id});
    return child;
}

void Engine::endJob(Job& job, uint32_t outcome)
{
    if (job.ended.exchange(true)) {
        // Its own thread is telling the end right now (a poll that ended by itself as a front end
        // stopped it): return once it has been told, so that the front end has heard it.
        std::unique_lock lock(m_jobsMutex);
        if (job.teller != std::this_thread::get_id())
            m_jobEnded.wait(lock, [&] { return job.endTold; });
        return;
    }
    {
        const std::lock_guard lock(m_jobsMutex);
        job.teller = std::this_thread::get_id();
        if (m_poll.get() == &job)
            m_poll.reset();
    }
    publish(EndedEvent{job.id, job.kind, outcome, job.parent});
    {
        const std::lock_guard lock(m_jobsMutex);
        job.endTold = true;
    }
    m_jobEnded.notify_all();
    if (job.parent == 0)
        return;
    // A child runs on its parent's thread: it is done once it has ended.
    {
        const std::lock_guard lock(m_jobsMutex);
        job.finished = true;
        m_jobs.erase(job.id);
    }
    m_jobEnded.notify_all();
}

void Engine::launch(const std::shared_ptr<Job>& job, std::function<uint32_t(Job&)> body)
{
    try {
        job->thread = std::thread([this, job, body = std::move(body)] {
            // Polling and traces must never slow the game: the lowest priority for this thread
            // alone (on Linux a thread id names one thread).
            if (job->kind == OperationKind::Poll || job->kind == OperationKind::Trace)
                setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
            uint32_t outcome = kStatusGeneralFailure;
            try {
                outcome = body(*job);
            } catch (...) {
                // Out of memory or a failing library call: the operation still ends.
            }
            endJob(*job, outcome);
            {
                const std::lock_guard lock(m_jobsMutex);
                job->finished = true;
            }
            m_jobEnded.notify_all();
        });
    } catch (...) {
        // No thread could be had: the operation ends before it began.
        {
            const std::lock_guard lock(m_jobsMutex);
            job->finished = true;
        }
        endJob(*job, kStatusGeneralFailure);
    }
}

void Engine::reap()
{
    std::vector<std::shared_ptr<Job>> done;
    {
        const std::lock_guard lock(m_jobsMutex);
        for (auto it = m_jobs.begin(); it != m_jobs.end();) {
            if (it->second->finished && it->second->parent == 0) {
                done.push_back(it->second);
                it = m_jobs.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const auto& job : done)
        if (job->thread.joinable() && job->thread.get_id() != std::this_thread::get_id())
            job->thread.join();
}

void Engine::stop(OperationId op)
{
    std::shared_ptr<Job> job;
    {
        const std::lock_guard lock(m_jobsMutex);
        const auto it = m_jobs.find(op);
        if (it == m_jobs.end())
            return;
        job = it->second;
        if (job.get() == m_poll.get())
            job.reset();  // a poll stops through stopPolling below
        else
            job->fireAll(true);
    }
    if (!job)
        stopPolling();
}

void Engine::stopPolling()
{
    std::shared_ptr<Job> poll;
    {
        const std::lock_guard lock(m_jobsMutex);
        poll = std::move(m_poll);
    }
    if (!poll)
        return;
    poll->userStop = true;
    poll->cancel.fire();
    // A visit that is writing its figures right now finishes before this returns (the table's
    // lock); every later one sees the signal and writes nothing.
    (void)m_results.size();
    {
        // Said under the lock a visit says "Pinging ..." under, so that it is said last.
        const std::lock_guard lock(poll->statusMutex);
        publish(StatusEvent{poll->id, OperationKind::Poll, status(MessageId::PollHalted)});
    }
    endJob(*poll, kStatusCancelled);
}

void Engine::clearResults()
{
    stopPolling();
    m_results.clear();
}

bool Engine::running(OperationId op) const
{
    const std::lock_guard lock(m_jobsMutex);
    const auto it = m_jobs.find(op);
    return it != m_jobs.end() && !it->second->ended;
}

bool Engine::pollRunning() const
{
    const std::lock_guard lock(m_jobsMutex);
    return m_poll != nullptr;
}

bool Engine::traceRunning() const
{
    // Until its end has been told (as for the Link Test): a front end that finds no trace
    // running has heard its EndedEvent.
    const std::lock_guard lock(m_jobsMutex);
    return m_trace && !m_trace->finished;
}

bool Engine::linkTestRunning() const
{
    const std::lock_guard lock(m_jobsMutex);
    return m_linkTest && !m_linkTest->finished;
}

bool Engine::wait(OperationId op, std::optional<std::chrono::milliseconds> limit)
{
    std::unique_lock lock(m_jobsMutex);
    const auto done = [&] {
        const auto it = m_jobs.find(op);
        return it == m_jobs.end() || it->second->finished;
    };
    if (limit) {
        if (!m_jobEnded.wait_for(lock, *limit, done))
            return false;
    } else {
        m_jobEnded.wait(lock, done);
    }
    lock.unlock();
    reap();
    return true;
}

void Engine::shutdown()
{
    std::vector<std::shared_ptr<Job>> jobs;
    {
        const std::lock_guard lock(m_jobsMutex);
        m_shutDown = true;
        for (auto& [id, job] : m_jobs) {
            job->fireAll(false);
            jobs.push_back(job);
        }
    }
    for (const auto& job : jobs)
        if (job->thread.joinable() && job->thread.get_id() != std::this_thread::get_id())
            job->thread.join();
    // The owner lookups end too: their answers would be events after this returns.
    std::shared_ptr<OwnerResolver> owners;
    {
        const std::lock_guard lock(m_ownersMutex);
        owners = std::move(m_owners);
    }
    owners.reset();
    const std::lock_guard lock(m_jobsMutex);
    m_jobs.clear();
    m_poll.reset();
    m_trace.reset();
    m_linkTest.reset();
}

// ---------------------------------------------------------------------------------------------
// Ping

OperationId Engine::ping(const std::string& host, const ProbeSettings& settings)
{
    reap();
    clearResults();
    const auto job = newJob(OperationKind::Ping);
    publish(StartedEvent{job->id, OperationKind::Ping, 0});
    launch(job, [this, host, settings](Job& j) { return runPing(j, host, settings); });
    return job->id;
}

uint32_t Engine::runPing(Job& job, const std::string& host, const ProbeSettings& settings)
{
    publish(StatusEvent{job.id, OperationKind::Ping, status(MessageId::Pinging)});
    EchoParams params;
    params.dataSize = settings.dataSize;
    params.ttl = settings.ttl;
    params.timeoutMs = settings.timeoutMs;
    params.reverseLookup = settings.reverseLookups;
    params.family = settings.family;

    EchoResult result;
    bool success = false;
    bool attempted = false;
    for (uint16_t attempt = 0; attempt < settings.attempts; ++attempt) {
        attempted = true;
        success = probeHost(probeContext(), settings.probe, host, params, result, &job.cancel);
        if (success || result.status != kStatusTimedOut)
            break;
    }
    if (!success && (result.status == kStatusCancelled || job.cancel.fired()))
        return kStatusCancelled;  // stopped or closing: nothing more to show

    if (success) {
        m_results.append(makePingRow(result.hostName.value_or(std::string{}), result.address, result.roundTripTime));
        publish(StatusEvent{job.id, OperationKind::Ping, status(MessageId::PingSuccess)});
        return 0;
    }
    if (attempted) {
        publish(StatusEvent{job.id, OperationKind::Ping, statusCode(result.status)});
        return result.status != 0 ? result.status : kStatusGeneralFailure;
    }
    publish(StatusEvent{job.id, OperationKind::Ping, status(MessageId::PingError)});
    return kStatusGeneralFailure;
}

// ---------------------------------------------------------------------------------------------
// Traceroute

OperationId Engine::trace(const std::string& host, const ProbeSettings& settings)
{
    reap();
    // A new trace ends the one still running.
    std::shared_ptr<Job> old;
    {
        const std::lock_guard lock(m_jobsMutex);
        old = m_trace;
    }
    if (old && !old->ended) {
        stop(old->id);
        if (old->parent == 0)
            wait(old->id);
    }
    clearResults();
    const auto job = newJob(OperationKind::Trace);
    {
        const std::lock_guard lock(m_jobsMutex);
        m_trace = job;
    }
    publish(StartedEvent{job->id, OperationKind::Trace, 0});
    publish(StatusEvent{job->id, OperationKind::Trace, status(MessageId::TraceRunning)});
    launch(job, [this, host, settings](Job& j) { return runTrace(j, host, settings); });
    return job->id;
}

uint32_t Engine::runTrace(Job& job, const std::string& host, const ProbeSettings& settings,
                          const std::function<void()>& onHop)
{
    TraceParams params;
    params.firstHop = settings.firstHop;
    params.maxHops = settings.maxHops;
    params.timeoutMs = settings.timeoutMs;
    params.attempts = settings.attempts;
    params.reverseLookups = settings.reverseLookups;
    params.family = settings.family;
    params.kind = settings.probe;
    const uint16_t code = traceRoute(probeContext(), host, params, job.cancel, [&](const HopReport& hop) {
        m_results.append(makeHopRow(hop.hostName, hop.address, hop.hopNumber, hop.roundTripTime));
        publish(HopEvent{job.id, hop});
        if (onHop)
            onHop();
    });
    publish(StatusEvent{job.id, OperationKind::Trace,
                     code == 0 ? status(MessageId::TraceSuccessful) : statusCode(code)});
    return code;
}

// ---------------------------------------------------------------------------------------------
// DNS lookup

OperationId Engine::lookup(const std::string& host, AddressFamily family)
{
    reap();
    const auto job = newJob(OperationKind::Lookup);
    publish(StartedEvent{job->id, OperationKind::Lookup, 0});
    publish(StatusEvent{job->id, OperationKind::Lookup, status(MessageId::DnsRunning)});
    // The results are replaced below, so polling stops first.
    stopPolling();
    launch(job, [this, host, family](Job& j) -> uint32_t {
        NameService& names = probeContext().resolver();
        std::string name;
        std::vector<IpAddress> addresses;
        if (const auto literal = parseAddress(host)) {
            AddressLookupAnswer found = names.lookupAddress(*literal, &j.cancel);
            if (found.name) {
                name = std::move(*found.name);
                addresses.push_back(*literal);
            }
        } else {
            NameLookupAnswer answer = names.lookupName(host, family, &j.cancel);
            if (answer.found && !answer.found->addresses.empty()) {
                // The resolver's official name, which may differ from the text typed (an alias).
                name = answer.found->officialName.empty() ? host : std::move(answer.found->officialName);
                // A dual-stack name shows the address each family would be pinged at: the first
                // of each, in the resolver's order, so the first row is the one Ping takes.
                for (const IpAddress& a : answer.found->addresses)
                    if (std::none_of(addresses.begin(), addresses.end(),
                                     [&](const IpAddress& b) { return b.family() == a.family(); }))
                        addresses.push_back(a);
            }
        }
        if (j.cancel.fired())
            return kStatusCancelled;  // the window is going: nothing more to show
        if (addresses.empty()) {
            publish(StatusEvent{j.id, OperationKind::Lookup, status(MessageId::DnsFailed)});
            return kStatusDnsLookupFailed;
        }
        // Only a lookup that succeeded replaces the rows.
        std::vector<ResultRow> rows;
        for (const IpAddress& a : addresses)
            rows.push_back(makeDnsRow(name, a));
        m_results.assign(std::move(rows));
        publish(StatusEvent{j.id, OperationKind::Lookup, status(MessageId::DnsSuccessful)});
        return 0;
    });
    return job->id;
}

// ---------------------------------------------------------------------------------------------
// Who is

OperationId Engine::whois(const std::string& host, const WhoisTarget& target)
{
    if (host.empty())
        return 0;
    reap();
    const auto job = newJob(OperationKind::Whois);
    publish(StartedEvent{job->id, OperationKind::Whois, 0});
    publish(StatusEvent{job->id, OperationKind::Whois, status(MessageId::WhoisRunning, {host})});
    launch(job, [this, host, target](Job& j) -> uint32_t {
        WhoisReplyEvent event{j.id, host, target.server, target.options, {}, {}};
        std::string reply;
        event.outcome = queryWhois(target.server, host, reply, target.options, &j.cancel, m_seams.names);
        if (j.cancel.fired())
            return kStatusCancelled;  // the window is going: nothing more to show
        // Kept as the reply buffer has always held it: CR before every LF.
        event.reply = convertLineEnds(reply);
        const bool ok = event.outcome.ok();
        publish(event);
        publish(StatusEvent{j.id, OperationKind::Whois, status(ok ? MessageId::WhoisSuccessful : MessageId::WhoisFailed)});
        return ok ? 0u : uint32_t(kStatusGeneralFailure);
    });
    return job->id;
}

}  // namespace tarvelin
