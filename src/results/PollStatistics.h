// The statistics of one poll visit as plain data: what one echo makes of a row's counts (new
// counts, loss, average and lamp), and how that lands in the row. No threads, no window.
#pragma once

#include "results/ResultRow.h"

#include <cstdint>
#include <optional>

namespace tarvelin {

struct PollVisit {
    RowCounts counts;                      // after the visit
    std::optional<uint32_t> pingTimeMs;    // the echo's time, only when it was answered
    std::optional<uint32_t> pingTimeMicros;  // the same in microseconds
    std::optional<uint32_t> averageMs;     // once the row has a reply counted
    int lossPercent = 0;                   // truncated
    bool hasBestWorst = false;             // best and worst are known (a reply is counted)
    int icon = 7;                          // the row's rating lamp (pollRating)
    int64_t timeMs = 0;                    // wall-clock time the echo was sent (for the history)
};

// One echo sent to a row with the given counts: answered (with its round-trip time) or not.
PollVisit applyEcho(const RowCounts& before, bool answered, uint32_t roundTripMs);
// The same with the time as measured, in microseconds; the milliseconds are truncated from it.
PollVisit applyEchoMicros(const RowCounts& before, bool answered, uint32_t roundTripMicros);

// Writes a visit's figures into the row. Figures the visit does not give (the time of an echo
// without answer, the average while no reply is counted) keep what the row showed. The echo
// goes into the row's history (made at its first echo), an answer also into its jitter.
void applyVisit(ResultRow& row, const PollVisit& visit);

// The wall clock in ms since the epoch, as the history records it.
int64_t wallClockMs();

}  // namespace tarvelin
