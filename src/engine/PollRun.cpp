// Polling: round after round of one echo per row, each row's figures written back into the
// results as its echo ends; steered only by its request and its cancel signal.
#include "engine/Job.h"

#include "probes/Prober.h"
#include "results/CellText.h"
#include "results/PollStatistics.h"
#include "shared/StatusCodes.h"

#include <algorithm>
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
    // Kept from round to round: opening and setting up sockets costs about as much as the echoes.
    Prober prober(s.probe, m_seams.backend);
    const auto timedOut = [&] { return deadline && Clock::now() >= *deadline; };

    struct Visit {
        size_t row = 0;
        uint64_t layout = 0;
        RowCounts counts;
        uint16_t hop = 0;
    };
    for (int round = 0; !job.cancel.fired();) {
        const auto roundStart = Clock::now();
        if (request.rounds > 0)
            publish(ProgressEvent{job.id, round + 1, request.rounds});

        // The round: one probe for every row that can be polled, all in flight together. The list
        // only grows while polling runs: a row added since the last round is taken in.
        std::vector<Visit> visits;
        std::vector<ProbeRequest> probes;
        size_t rows = 0;
        // The most echoes one host gets this round: one address may sit in two rows.
        int mostToOneHost = 0;
        {
            // The statuses and the check in one: a stop's "Continuous ping halted" is never
            // overwritten by a row that was about to start.
            const std::lock_guard lock(job.statusMutex);
            if (job.cancel.fired())
                break;
            job.roundInFlight = true;
            for (size_t row = static_cast<size_t>(std::max(request.firstRow, 0));; ++row) {
                if (request.lastRow >= 0 && row > static_cast<size_t>(request.lastRow))
                    break;
                const ResultsTable::RowAt at = m_results.rowAt(row);
                if (!at.row)
                    break;
                ++rows;
                if (!at.row->pollable())
                    continue;
                publish(StatusEvent{job.id, OperationKind::Poll,
                                    {MessageId::PollPinging, 0, {cellText(*at.row, column::kAddress)}}});
                visits.push_back({row, at.layout, at.row->counts, at.row->hop});
                probes.push_back({at.row->address, uint8_t(s.ttl & 0xff), 0, s.dataSize});
                mostToOneHost = std::max<int>(
                    mostToOneHost, int(std::count_if(probes.begin(), probes.end(), [&](const ProbeRequest& p) {
                        return p.destination == at.row->address;
                    })));
            }
        }
        if (!probes.empty()) {
            const int64_t sentAt = nowMs();
            const std::vector<EchoOutcome> outcomes = prober.run(probes, s.timeoutMs, &job.cancel);
            for (size_t i = 0; i < visits.size() && i < outcomes.size() && !job.cancel.fired(); ++i) {
                const EchoOutcome& outcome = outcomes[i];
                const bool answered = outcome.status == 0 && !outcome.address.isUnspecified();
                PollVisit visit = applyEchoMicros(visits[i].counts, answered, outcome.roundTripMicros);
                visit.timeMs = sentAt;
                // Once polling has stopped (or the list was emptied) a late answer is dropped.
                const bool landed = m_results.update(visits[i].row, visits[i].layout, [&](ResultRow& r) {
                    if (job.cancel.fired())
                        return false;
                    applyVisit(r, visit);
                    return true;
                });
                if (!landed)
                    continue;
                publish(ProbeEvent{job.id, visits[i].row, visits[i].hop, probes[i].destination, sentAt,
                                   answered ? std::optional<uint32_t>(outcome.roundTripMicros) : std::nullopt,
                                   s.probe});
                if (onVisit)
                    onVisit(visits[i].row);
            }
        }
        {
            const std::lock_guard lock(job.statusMutex);
            job.roundInFlight = false;
        }
        if (job.cancel.fired())
            break;
        ++round;
        if ((request.rounds > 0 && round >= request.rounds) || job.stopAfterRound.load())
            return 0;
        if (timedOut())
            return kStatusTimedOut;
        // The pause after each row, as the rows of a round were once visited one by one.
        if (s.pauseMs > 0 && rows > 0)
            job.cancel.waitFor(std::chrono::milliseconds(s.pauseMs) * static_cast<int64_t>(rows));
        // A round that pinged nobody (every row a silent hop) rests, so that it does not spin.
        if (probes.empty())
            job.cancel.waitFor(kIdlePass);
        // No host gets more than one echo per pollSpacing, however short the pause and the
        // interval.
        const auto spacing = std::max(request.roundInterval, m_seams.pollSpacing * mostToOneHost);
        const auto next = roundStart + spacing;
        if (spacing.count() > 0 && Clock::now() < next)
            job.cancel.waitFor(std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now()));
        if (timedOut())
            return kStatusTimedOut;
    }
    // Ended between rounds by stopPollAfterRound: every round begun has landed.
    return job.stopAfterRound.load() ? 0u : uint32_t(kStatusCancelled);
}

void Engine::stopPollAfterRound(OperationId op)
{
    std::shared_ptr<Job> poll;
    {
        const std::lock_guard lock(m_jobsMutex);
        if (!m_poll || m_poll->id != op)
            return;
        poll = m_poll;
    }
    const std::lock_guard lock(poll->statusMutex);
    poll->stopAfterRound = true;
    // Between rounds nothing is out to wait for: the poll ends now.
    if (!poll->roundInFlight)
        poll->cancel.fire();
}

}  // namespace tarvelin
