// The statistics of one poll visit: counts, loss, average and lamp.
#include "results/PollStatistics.h"

#include "shared/RatingScale.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>

namespace tarvelin {

PollVisit applyEcho(const RowCounts& before, bool answered, uint32_t roundTripMs)
{
    PollVisit visit;
    RowCounts& c = visit.counts;
    c = before;

    // The counts restart before they would leave the range the cells were made for; best and
    // worst are kept, they stay true for the host.
    if (++c.sent == RowCounts::kSentLimit) {
        c.received = 0;
        c.total = 0;
        c.sent = 1;
    }

    if (answered) {
        ++c.received;
        c.total += roundTripMs;
        visit.pingTimeMs = roundTripMs;
        visit.pingTimeMicros = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{roundTripMs} * 1000, UINT32_MAX));
        c.best = std::min(c.best, roundTripMs);
        c.worst = std::max(c.worst, roundTripMs);
    }

    // Loss in double, its percentage truncated: 27 of 30 shows 9%, the product lying just
    // below 10.
    const double loss = 1.0 - static_cast<double>(c.received) / static_cast<double>(c.sent);
    visit.lossPercent = static_cast<int>(100.0 * loss);

    if (c.received > 0) {
        visit.averageMs = c.total / c.received;
        visit.hasBestWorst = true;
    }

    // A row that answered is rated by its average time and its loss, the worse of the two, also
    // when every reply came within the first millisecond (total 0): such a host is fast, not
    // silent. Only a row that never answered gets the no-reply lamp.
    visit.icon = pollRating(c.sent, c.received, visit.averageMs);
    return visit;
}

PollVisit applyEchoMicros(const RowCounts& before, bool answered, uint32_t roundTripMicros)
{
    PollVisit visit = applyEcho(before, answered, roundTripMicros / 1000);
    if (answered)
        visit.pingTimeMicros = roundTripMicros;
    return visit;
}

void applyVisit(ResultRow& row, const PollVisit& visit)
{
    if (!row.history)
        row.history = std::make_shared<History>();
    row.history->record({visit.timeMs, visit.pingTimeMs.value_or(0), visit.pingTimeMs.has_value()});
    // The jitter goes on across a restart of the counts: like best and worst it says something
    // about the host, not about the counts.
    if (visit.pingTimeMs)
        row.jitterMs = nextJitter(row.jitterMs, row.pingTimeMs, *visit.pingTimeMs);

    // The first echo since the counts (re)started begins the sum anew, as it does the counts'.
    if (visit.counts.sent == 1)
        row.micros.total = 0;
    if (visit.pingTimeMicros) {
        const uint32_t us = *visit.pingTimeMicros;
        row.micros.last = us;
        row.micros.total += us;
        row.micros.best = std::min(row.micros.best, us);
        row.micros.worst = std::max(row.micros.worst, us);
    }

    row.counts = visit.counts;
    row.polled = true;
    if (visit.pingTimeMs)
        row.pingTimeMs = visit.pingTimeMs;
    if (visit.averageMs)
        row.averageMs = visit.averageMs;
    row.lossPercent = visit.lossPercent;
    row.hasBestWorst = row.hasBestWorst || visit.hasBestWorst;
    row.icon = visit.icon;
}

int64_t wallClockMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace tarvelin
