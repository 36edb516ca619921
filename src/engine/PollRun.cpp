// Polling: round after round of one echo per row, each row's figures written back into the
// results as its echo ends; steered only by its request and its cancel signal.
#include "engine/Job.h"

#include "results/CellText.h"
#include "results/PollStatistics.h"
#include "shared/StatusCodes.h"

#include <chrono>

namespace tarvelin {

namespace {

using Clock = std::chrono::steady_clock;

// A round that pinged nobody (every row a silent hop) rests this long, so that it does not spin.
constexpr std::chrono::milliseconds kIdlePass{100};

}  // namespace

OperationId Engine::poll(const PollRequest& request)
{
    reap();
    if (m_results.size() == 0)
        return 0;
    stopPolling();
    const auto job = newJob(OperationKind::Poll);
    {
        const std::lock_guard lock(m_jobsMutex);
        m_poll = job;
    }
    publish(StartedEvent{job->id, OperationKind::Poll, 0});
    launch(job, [this, request](Job& j) { return runPoll(j, request); });
    return job->id;
}

uint32_t Engine::runPoll(Job& job, const PollRequest& request, const std::function<void(size_t)>& onVisit,
                         std::optional<Clock::time_point> deadline)
{
    const ProbeSettings& s = request.settings;
    EchoParams params;
    params.dataSize = s.dataSize;
    params.ttl = s.ttl;
    params.timeoutMs = s.timeoutMs;
    params.reverseLookup = false;
    // Kept open from echo to echo: opening and setting up a socket costs about as much as the
    // echo itself.
    EchoSockets sockets(m_seams.backend);
    const ProbeContext context = probeContext();
    const auto pause = std::chrono::milliseconds(s.pauseMs);
    const auto timedOut = [&] { return deadline && Clock::now() >= *deadline; };

    for (int round = 0; !job.cancel.fired();) {
        const auto roundStart = Clock::now();
        if (request.rounds > 0)
            publish(ProgressEvent{job.id, round + 1, request.rounds});
        bool echoSent = false;
        for (size_t row = static_cast<size_t>(std::max(request.firstRow, 0)); !job.cancel.fired(); ++row) {
            if (request.lastRow >= 0 && row > static_cast<size_t>(request.lastRow))
                break;
            // The list only grows while polling runs: a row added since the last round is taken in.
            const ResultsTable::RowAt at = m_results.rowAt(row);
            if (!at.row)
                break;
            if (at.row->pollable()) {
                {
                    // The status and the check in one: a stop's "Continuous ping halted" is never
                    // overwritten by the row that was about to start.
                    const std::lock_guard lock(job.statusMutex);
                    if (job.cancel.fired())
                        break;
                    publish(StatusEvent{job.id, OperationKind::Poll,
                                     {MessageId::PollPinging, 0, {cellText(*at.row, column::kAddress)}}});
                }
                echoSent = true;
                const int64_t sentAt = nowMs();
                EchoResult echo;
                const bool answered = echoProbe(context, at.row->address, params, echo, &job.cancel, &sockets);
                PollVisit visit = applyEcho(at.row->counts, answered, echo.roundTripTime);
                visit.timeMs = sentAt;
                // Once polling has stopped (or the list was emptied) a late answer is dropped.
                const bool landed = m_results.update(row, at.layout, [&](ResultRow& r) {
                    if (job.cancel.fired())
                        return false;
                    applyVisit(r, visit);
                    return true;
                });
                if (landed && onVisit)
                    onVisit(row);
            }
            if (timedOut())
                return kStatusTimedOut;
            if (pause.count() > 0)
                job.cancel.waitFor(pause);
        }
        if (job.cancel.fired())
            break;
        ++round;
        if (request.rounds > 0 && round >= request.rounds)
            return 0;
        if (!echoSent)
            job.cancel.waitFor(kIdlePass);
        const auto next = roundStart + request.roundInterval;
        if (request.roundInterval.count() > 0 && Clock::now() < next)
            job.cancel.waitFor(std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now()));
        if (timedOut())
            return kStatusTimedOut;
    }
    return kStatusCancelled;
}

}  // namespace tarvelin
