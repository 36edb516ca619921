// What the timeline window draws and exports, made from the rows' histories: each polled row's
// echoes gathered into equal time buckets over a range, and the kept echoes as CSV text.
#pragma once

#include "results/History.h"
#include "results/ResultRow.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tarvelin {

// One polled row in the timeline.
struct TimelineLane {
    size_t row = 0;                        // its index in the results table
    uint16_t hop = 0;                      // trace rows: the hop number; other rows 0
    std::string address;                   // as text, without the cell's blank
    std::string name;                      // reverse or official name, may be empty
    std::vector<HistorySummary> buckets;   // oldest first; a bucket without echoes has sent 0
};

struct TimelineData {
    int64_t fromMs = 0;                    // the range [fromMs, toMs), wall clock
    int64_t toMs = 0;
    int64_t bucketMs = 1;                  // width of one bucket
    uint32_t maxMs = 0;                    // slowest answer in range over every lane
    std::vector<TimelineLane> lanes;       // in the list's order, the route's on a trace

    // Start time of bucket i.
    int64_t bucketStart(size_t i) const { return fromMs + static_cast<int64_t>(i) * bucketMs; }
};

// The echoes of a history in count equal buckets over [fromMs, toMs). A raw sample goes into the
// bucket of its time; a summary into the bucket of its middle (clamped into the range when it
// reaches into it), so a wide old summary shows once, where it lies.
std::vector<HistorySummary> bucketHistory(const HistoryExtract& history, int64_t fromMs, int64_t toMs,
                                          size_t count);

// A lane for every row that has been polled (has a history), in the rows' order; only the row
// with index onlyRow when that is not -1.
TimelineData buildTimeline(const std::vector<ResultRow>& rows, int64_t fromMs, int64_t toMs, size_t count,
                           long onlyRow = -1);

// The time of the oldest echo any row keeps (in a summary or raw); toMs when there is none.
int64_t oldestEchoMs(const std::vector<ResultRow>& rows, int64_t toMs);
// The time of the newest echo any row keeps; fromMs when there is none.
int64_t newestEchoMs(const std::vector<ResultRow>& rows, int64_t fromMs);

// The echoes kept one by one (History::kRawLimit a row) from fromMs on, every polled row's,
// oldest first: "time,hop,address,round_trip_ms" and one line an echo, the round trip empty
// for a lost one. Time in UTC, ISO 8601 with milliseconds; hop empty for rows that are no hop.
std::string timelineCsv(const std::vector<ResultRow>& rows, int64_t fromMs = INT64_MIN, long onlyRow = -1);

// "2026-12-17T03:10:00.123Z"
std::string isoTimeUtc(int64_t ms);

}  // namespace tarvelin
