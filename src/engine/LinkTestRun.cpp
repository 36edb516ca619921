// The Link Test sequence: the basic test (Ping, thirty echoes, the grade), and on a poor grade and
// the user's yes the extended diagnostics (the trace, fifteen echoes per hop, the diagnosis, the
// report). It runs Ping, Traceroute and polling as operations of its own, on its thread, with its
// own settings; the user's answers come through LinkTestAnswers.
#include "engine/Job.h"

#include "diagnosis/DiagnosticReport.h"
#include "diagnosis/RatingNames.h"
#include "results/CellText.h"
#include "shared/StatusCodes.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace tarvelin {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Bounds of the waits: the worst the settings allow plus these allowances, so that a wait can end
// only when something has gone wrong.
constexpr auto kLookupAllowance = 10s;  // one resolver lookup at its slowest
constexpr auto kWaitMargin = 10s;
// The route's network owners have been looked up since the trace found the hops; the diagnosis,
// which names them, gives the last ones this much longer.
constexpr auto kOwnerWait = 3s;

Message message(MessageId id, std::vector<std::string> args = {}) { return {id, 0, std::move(args)}; }

}  // namespace

ProbeSettings linkTestProbeSettings(AddressFamily family)
{
    ProbeSettings s;
    s.timeoutMs = 1500;
    s.ttl = 64;
    s.dataSize = 56;
    s.pauseMs = 0;
    s.attempts = 3;
    s.maxHops = 30;
    s.firstHop = 2;
    s.reverseLookups = true;
    s.family = family;
    return s;
}

class LinkTestRun final {
public:
    LinkTestRun(Engine& engine, Engine::Job& job, const LinkTestRequest& request, LinkTestAnswers& answers)
        : m_engine(engine), m_job(job), m_request(request), m_answers(answers)
    {
    }
    uint32_t run();

private:
    enum class WaitEnd { Done, TimedOut, Cancelled };

    bool cancelled() const { return m_job.cancel.fired(); }
    void say(Message m) { m_engine.publish(StatusEvent{m_job.id, OperationKind::LinkTest, std::move(m)}); }
    void progress(int position, int maximum)
    {
        m_maximum = std::max(0, maximum);
        m_engine.publish(ProgressEvent{m_job.id, std::clamp(position, 0, m_maximum), m_maximum});
    }
    void progressTo(int position) { progress(position, m_maximum); }
    Clock::time_point deadline(Clock::duration bound) const
    {
        if (m_request.waitLimit.count() > 0)
            bound = std::min<Clock::duration>(bound, m_request.waitLimit);
        return Clock::now() + bound;
    }
    std::chrono::milliseconds perEcho() const
    {
        return std::chrono::milliseconds(m_request.settings.timeoutMs + m_request.settings.pauseMs);
    }
    // A longer basic test polls until endAt, a round every interval, and shows every visit of the
    // watched row to onWatched.
    struct Longer {
        Clock::time_point endAt;
        std::chrono::milliseconds interval{0};
        std::function<void(const ResultRow&)> onWatched;
    };
    // Polls rows [first, last] for rounds rounds (a longer test: as long as it says); the progress
    // bar shows offset + sent + 1 of the row watched.
    WaitEnd poll(int last, int rounds, size_t watched, int offset, Clock::duration bound, const Longer* longer = nullptr);
    // True when the wait ended as it should; otherwise says why the test stops (a cancel is silent).
    bool endedWait(WaitEnd end, MessageId tooLong);
    int lastProbedRow() const;

    Engine& m_engine;
    Engine::Job& m_job;
    const LinkTestRequest& m_request;
    LinkTestAnswers& m_answers;
    int m_maximum = 0;
};

LinkTestRun::WaitEnd LinkTestRun::poll(int last, int rounds, size_t watched, int offset, Clock::duration bound,
                                       const Longer* longer)
{
    PollRequest request;
    request.settings = m_request.settings;
    request.firstRow = 0;
    request.lastRow = last;
    request.rounds = longer ? 0 : rounds;
    if (longer)
        request.roundInterval = longer->interval;
    const auto child = m_engine.beginChild(m_job, OperationKind::Poll);
    progressTo(offset + 1);
    const uint32_t outcome = m_engine.runPoll(
        *child, request,
        [&](size_t row) {
            if (row != watched)
                return;
            if (const auto polled = m_engine.results().row(row)) {
                progressTo(offset + static_cast<int>(polled->counts.sent) + 1);
                if (longer) {
                    longer->onWatched(*polled);
                    if (Clock::now() >= longer->endAt)
                        child->stopAfterRound = true;  // the round under way is the last
                }
            }
        },
        deadline(bound));
    if (outcome == kStatusTimedOut) {
        // Given up: no figure of it lands any more.
        child->cancel.fire();
        (void)m_engine.results().size();
    }
    m_engine.endJob(*child, outcome);
    if (cancelled())
        return WaitEnd::Cancelled;
    return outcome == 0 ? WaitEnd::Done : WaitEnd::TimedOut;
}

bool LinkTestRun::endedWait(WaitEnd end, MessageId tooLong)
{
    if (end == WaitEnd::TimedOut)
        say(message(tooLong));
    return end == WaitEnd::Done;
}

// The last row that polling probes: it passes over hops that never answered.
int LinkTestRun::lastProbedRow() const
{
    const std::vector<ResultRow> rows = m_engine.results().rows();
    for (int row = static_cast<int>(rows.size()) - 1; row >= 0; --row)
        if (rows[size_t(row)].pollable())
            return row;
    return -1;
}

uint32_t LinkTestRun::run()
{
    const ProbeSettings& s = m_request.settings;
    const auto longer = std::clamp(m_request.duration, std::chrono::seconds(0), kLinkTestLongest);
    // The longer test's progress counts its echoes at ten a second; loss makes it send fewer.
    const int basicEchoes = longer.count() > 0 ? static_cast<int>(longer / kLinkTestLongerPace) : kLinkTestBasicEchoes;
    progress(0, basicEchoes);
    m_engine.stopPolling();

    // Basic test: one Ping, then 30 echoes of polling on its row (a longer test: ten a second for
    // its duration).
    uint32_t outcome = 0;
    {
        m_engine.clearResults();
        const auto ping = m_engine.beginChild(m_job, OperationKind::Ping);
        outcome = m_request.host.empty() ? 0 : m_engine.runPing(*ping, m_request.host, s);
        m_engine.endJob(*ping, outcome);
    }
    if (cancelled())
        return kStatusCancelled;
    if (m_engine.results().size() == 0) {
        // The status keeps the Ping's outcome; the user hears why.
        if (outcome != 0)
            m_answers.cannotStart({m_request.host, outcome}, m_job.cancel);
        return outcome != 0 ? outcome : kStatusGeneralFailure;
    }
    // A longer test tallies its echoes by the second in which each came back or was given up: a
    // second in which none came back (a lost echo's time-out running) was bad as well.
    std::vector<SecondTally> seconds(static_cast<size_t>(longer.count()));
    RowCounts before;
    const auto basicStart = Clock::now();
    const auto tally = [&](const ResultRow& row) {
        if (row.counts.sent <= before.sent) {
            before = row.counts;
            return;  // the counts restarted: nothing to tell
        }
        const auto second = std::min(static_cast<size_t>((Clock::now() - basicStart) / std::chrono::seconds(1)),
                                     seconds.size() - 1);
        SecondTally& t = seconds[second];
        ++t.sent;
        if (row.counts.received > before.received && row.pingTimeMs)
            t.sumMs += *row.pingTimeMs;
        else
            ++t.lost;
        before = row.counts;
    };
    const Longer pace{basicStart + longer, kLinkTestLongerPace, tally};
    const bool isLonger = longer.count() > 0;
    const Clock::duration basicBound = isLonger ? longer + perEcho() : basicEchoes * perEcho();
    if (!endedWait(poll(0, basicEchoes, 0, 0, basicBound + kWaitMargin, isLonger ? &pace : nullptr),
                   MessageId::LinkTestPollTooLong))
        return cancelled() ? kStatusCancelled : kStatusTimedOut;

    // Verdict.
    const std::optional<ResultRow> tested = m_engine.results().row(0);
    if (cancelled() || !tested)
        return kStatusCancelled;
    LinkTestVerdict verdict;
    verdict.host = hostNameText(*tested);
    verdict.rating = normalizedRating(tested->icon);
    const RatingEntry entry = ratingEntry(verdict.rating);
    verdict.ratingName = entry.name;
    verdict.remark = entry.remark;
    verdict.poor = verdict.rating > kLastSatisfactory;
    verdict.figures = linkFigures(*tested);
    if (isLonger && verdict.figures.averageMs) {
        verdict.figures.seconds = static_cast<uint32_t>(seconds.size());
        verdict.figures.badSeconds = badSeconds(seconds, *verdict.figures.averageMs);
    }
    Message verdictMessage = message(MessageId::Verdict, {verdict.host});
    verdictMessage.code = static_cast<uint32_t>(verdict.rating);
    verdictMessage.figures = verdict.figures;
    say(verdictMessage);

    const bool yes = m_answers.verdict(verdict, m_job.cancel);
    if (!verdict.poor || !yes || cancelled())
        return cancelled() ? uint32_t(kStatusCancelled) : 0u;

    // Extended diagnostics: trace the route.
    progress(0, s.maxHops + kLinkTestHopEchoes);
    {
        const int hops = std::max(1, s.maxHops - s.firstHop + 1);
        const auto perHop = std::max<int>(1, s.attempts) * std::chrono::milliseconds(s.timeoutMs) + kLookupAllowance;
        const Clock::time_point traceDeadline = deadline(hops * perHop + kLookupAllowance + kWaitMargin);
        const auto trace = m_engine.beginChild(m_job, OperationKind::Trace);
        m_engine.clearResults();
        // A trace that runs past its bound is stopped from here: its own waits end at once.
        std::atomic<bool> done{false};
        std::thread watchdog([&] {
            while (!done.load() && !trace->cancel.waitFor(20ms))
                if (Clock::now() >= traceDeadline) {
                    trace->cancel.fire();
                    return;
                }
        });
        m_engine.publish(StatusEvent{trace->id, OperationKind::Trace, message(MessageId::TraceRunning)});
        const uint32_t code = m_engine.runTrace(*trace, m_request.host, s, [&] {
            progressTo(static_cast<int>(m_engine.results().size()));
        });
        done = true;
        watchdog.join();
        const bool tooLong = !cancelled() && Clock::now() >= traceDeadline && code == kStatusTraceAborted;
        m_engine.endJob(*trace, code);
        if (cancelled())
            return kStatusCancelled;
        if (tooLong) {
            say(message(MessageId::LinkTestTraceTooLong));
            return kStatusTimedOut;
        }
    }

    const int found = static_cast<int>(m_engine.results().size());
    if (found == 0 || cancelled())
        return cancelled() ? uint32_t(kStatusCancelled) : 0u;  // the status keeps the trace's outcome

    // Poll every hop until the last one polling probes has had its echoes; hops that never
    // answered are passed over, and a route of them alone is not polled at all.
    progress(found, std::min(found + kLinkTestHopEchoes, 0xFFFF));
    const int lastRow = lastProbedRow();
    if (lastRow >= 0 && !endedWait(poll(-1, kLinkTestHopEchoes, size_t(lastRow), found,
                                        kLinkTestHopEchoes * found * perEcho() + kWaitMargin),
                                   MessageId::LinkTestPollTooLong))
        return cancelled() ? kStatusCancelled : kStatusTimedOut;
    if (cancelled())
        return kStatusCancelled;
    // Stopping the poll said its own text; the verdict is what the test found.
    say(verdictMessage);

    const LocalEnd local = findLocalEnd(tested->address, m_engine.seams().names, &m_job.cancel);
    m_engine.waitForOwners(m_request.waitLimit.count() > 0 ? std::min<std::chrono::milliseconds>(kOwnerWait, m_request.waitLimit)
                                                          : std::chrono::milliseconds(kOwnerWait),
                           &m_job.cancel);
    if (cancelled())
        return kStatusCancelled;
    const std::vector<ResultRow> route = m_engine.results().rows();
    // Made before the weeding: whether a hop's trouble carries on shows only in the hops after it.
    LinkTestResults results;
    results.host = m_request.host;
    results.diagnosis = diagnoseRoute(hopFigures(route), tested->address, supportDomain(local.reverseName));
    // The hop figure counts from the first hop traced: the hops found after it.
    ReportStamp stamp;
    stamp.unixMs = m_engine.nowMs();
    stamp.utcOffsetMinutes = localUtcOffsetMinutes(*stamp.unixMs);
    stamp.firstHop = s.firstHop;
    results.report = composeReport(route, s.firstHop + std::min(found, 0xFFFF), verdict.ratingName, local,
                                   &results.diagnosis, s.probe, stamp);
    // Keeps the weak hosts (ratings 3 to 6) in route order.
    m_engine.results().removeIf([](const ResultRow& row) { return !keptInResults(row.icon); });
    results.weakHosts = m_engine.results().rows();
    if (cancelled())
        return kStatusCancelled;
    m_answers.results(results, m_job.cancel);
    if (!cancelled())
        say(verdictMessage);  // the dialog's own commands may have used the line
    return cancelled() ? uint32_t(kStatusCancelled) : 0u;
}

OperationId Engine::linkTest(const LinkTestRequest& request, LinkTestAnswers& answers)
{
    reap();
    std::shared_ptr<Job> job;
    {
        const std::lock_guard lock(m_jobsMutex);
        if (m_linkTest && !m_linkTest->finished)
            return 0;
    }
    job = newJob(OperationKind::LinkTest);
    {
        const std::lock_guard lock(m_jobsMutex);
        m_linkTest = job;
    }
    publish(StartedEvent{job->id, OperationKind::LinkTest, 0});
    launch(job, [this, request, &answers](Job& j) -> uint32_t {
        uint32_t outcome = kStatusGeneralFailure;
        bool failed = false;
        try {
            outcome = LinkTestRun(*this, j, request, answers).run();
        } catch (...) {
            failed = true;
        }
        // Said last; the engine says nothing while it shuts down.
        if (j.userStop.load())
            publish(StatusEvent{j.id, OperationKind::LinkTest, message(MessageId::LinkTestStopped)});
        else if (failed && !j.cancel.fired())
            publish(StatusEvent{j.id, OperationKind::LinkTest, message(MessageId::LinkTestInternalError)});
        return outcome;
    });
    return job->id;
}

}  // namespace tarvelin
