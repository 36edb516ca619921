// Timeline data: histories in time buckets, and the CSV export.
#include "results/Timeline.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <tuple>

namespace tarvelin {

namespace {

// Index of the bucket that holds t, or -1 outside [fromMs, fromMs + count * width).
long bucketOf(int64_t t, int64_t fromMs, int64_t width, size_t count)
{
    // Tested before the division, which rounds toward zero: with a width of 100, a time 50 ms
    // before fromMs would otherwise land in bucket 0.
    if (t < fromMs)
        return -1;
    const int64_t i = (t - fromMs) / width;
    // Compared as 64-bit before narrowing to long, so a far-off time cannot wrap into a valid
    // index.
    return i < static_cast<int64_t>(count) ? static_cast<long>(i) : -1;
}

bool polled(const ResultRow& row) { return row.history != nullptr; }

}  // namespace

std::vector<HistorySummary> bucketHistory(const HistoryExtract& history, int64_t fromMs, int64_t toMs, size_t count)
{
    std::vector<HistorySummary> buckets(count);
    // An empty or reversed range still returns count buckets, left at their defaults, so callers
    // can index the result without checking the range.
    if (count == 0 || toMs <= fromMs)
        return buckets;
    // Rounded up so that the buckets cover the whole range: 1000 ms in 3 buckets gives 1002 / 3 =
    // 334, and 3 * 334 = 1002. Rounded down, the last milliseconds would have no bucket. The last
    // bucket may therefore reach past toMs.
    const int64_t width = std::max<int64_t>(1, (toMs - fromMs + static_cast<int64_t>(count) - 1) /
                                                   static_cast<int64_t>(count));
    for (size_t i = 0; i < count; ++i) {
        buckets[i].startMs = fromMs + static_cast<int64_t>(i) * width;
        buckets[i].widthMs = static_cast<uint32_t>(width);
    }
    // Runs fill on bucket i and then restores the bucket's interval; an index of -1 from bucketOf
    // drops the entry.
    const auto into = [&](long i, auto&& fill) {
        if (i < 0)
            return;
        HistorySummary& b = buckets[size_t(i)];
        const int64_t start = b.startMs;
        const uint32_t w = b.widthMs;
        fill(b);
        b.startMs = start;  // a bucket keeps its own interval whatever it takes in
        b.widthMs = w;
    };
    for (const HistorySummary& s : history.summaries) {
        const int64_t end = s.startMs + s.widthMs;
        // Intervals are half-open: a summary that ends exactly at fromMs or starts exactly at toMs
        // lies outside.
        if (end <= fromMs || s.startMs >= toMs)
            continue;
        // A summary from 400 to 1100 has its middle at 750; with fromMs at 1000 it is moved to
        // 1000 and counted in bucket 0. The check at the top guarantees fromMs <= toMs - 1, which
        // the clamp needs.
        const int64_t middle = std::clamp<int64_t>(s.startMs + s.widthMs / 2, fromMs, toMs - 1);
        into(bucketOf(middle, fromMs, width, count), [&](HistorySummary& b) { b.merge(s); });
    }
    // The upper bound is checked here because the last bucket can extend beyond toMs; bucketOf
    // itself rejects times before fromMs.
    for (const HistorySample& e : history.samples)
        if (e.timeMs < toMs)
            into(bucketOf(e.timeMs, fromMs, width, count), [&](HistorySummary& b) { b.add(e); });
    return buckets;
}

TimelineData buildTimeline(const std::vector<ResultRow>& rows, int64_t fromMs, int64_t toMs, size_t count,
                           long onlyRow)
{
    TimelineData data;
    data.fromMs = fromMs;
    // The range is at least 1 ms and there is at least one bucket, so the division below is
    // defined and bucketHistory does not take its early return.
    data.toMs = std::max(toMs, fromMs + 1);
    count = std::max<size_t>(count, 1);
    // Must stay the same formula as in bucketHistory, or bucketStart(i) would no longer match the
    // startMs of the lanes' buckets.
    data.bucketMs = std::max<int64_t>(1, (data.toMs - fromMs + static_cast<int64_t>(count) - 1) /
                                             static_cast<int64_t>(count));
    for (size_t r = 0; r < rows.size(); ++r) {
        // The sign of onlyRow is tested before the cast, since -1 as a size_t would match no row
        // and leave the timeline empty.
        if (!polled(rows[r]) || (onlyRow >= 0 && static_cast<size_t>(onlyRow) != r))
            continue;
        TimelineLane lane;
        lane.row = r;
        lane.hop = rows[r].hop;
        lane.address = rows[r].address.text();
        lane.name = rows[r].hostName;
        // Takes the adjusted data.toMs, not the argument, so that each lane is divided like the
        // shared time axis.
        lane.buckets = bucketHistory(rows[r].history->extract(fromMs), fromMs, data.toMs, count);
        // Buckets without an answer are passed over, so lost echoes alone leave the maximum at 0.
        for (const HistorySummary& b : lane.buckets)
            if (b.answered() > 0)
                data.maxMs = std::max(data.maxMs, b.maxMs);
        data.lanes.push_back(std::move(lane));
    }
    return data;
}

int64_t oldestEchoMs(const std::vector<ResultRow>& rows, int64_t toMs)
{
    // Starting from toMs makes it both the answer when nothing is kept and an upper limit for the
    // result.
    int64_t oldest = toMs;
    for (const ResultRow& row : rows) {
        if (!polled(row))
            continue;
        // Summaries are asked first and samples only when there are none, which relies on
        // summaries being older than the raw echoes and on both lists running oldest first.
        const HistoryExtract h = row.history->extract();
        if (!h.summaries.empty())
            oldest = std::min(oldest, h.summaries.front().startMs);
        else if (!h.samples.empty())
            oldest = std::min(oldest, h.samples.front().timeMs);
    }
    return oldest;
}

int64_t newestEchoMs(const std::vector<ResultRow>& rows, int64_t fromMs)
{
    // Likewise fromMs is the fallback and the lower limit.
    int64_t newest = fromMs;
    for (const ResultRow& row : rows) {
        if (!polled(row))
            continue;
        // The newest echo is always one of the raw ones; a summary alone stands for its start.
        const HistoryExtract h = row.history->extract();
        if (!h.samples.empty())
            newest = std::max(newest, h.samples.back().timeMs);
        else if (!h.summaries.empty())
            newest = std::max(newest, h.summaries.back().startMs);
    }
    return newest;
}

std::string isoTimeUtc(int64_t ms)
{
    int64_t seconds = ms / 1000;
    int64_t millis = ms % 1000;
    // Division rounds toward zero, so times before 1970 need a borrow: -1 ms gives 0 s and -1 ms,
    // corrected to -1 s and 999 ms, which prints as 1969-12-31T23:59:59.999Z.
    if (millis < 0) {
        millis += 1000;
        --seconds;
    }
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(millis));
    return text;
}

std::string timelineCsv(const std::vector<ResultRow>& rows, int64_t fromMs, long onlyRow)
{
    // Carries the row index along, both to break ties in the sort and to find the hop and address
    // when the line is written.
    struct Line {
        int64_t timeMs;
        size_t row;
        HistorySample sample;
    };
    std::vector<Line> lines;
    for (size_t r = 0; r < rows.size(); ++r) {
        if (!polled(rows[r]) || (onlyRow >= 0 && static_cast<size_t>(onlyRow) != r))
            continue;
        for (const HistorySample& s : rows[r].history->samples(fromMs))
            lines.push_back({s.timeMs, r, s});
    }
    // Oldest first; echoes of the same moment in route order.
    std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
        // Echoes of one row with the same millisecond compare equal; the stable sort then leaves
        // them in the order the history gave them.
        return std::tie(a.timeMs, a.row) < std::tie(b.timeMs, b.row);
    });

    std::string out = "time,hop,address,round_trip_ms\n";
    for (const Line& l : lines) {
        const ResultRow& row = rows[l.row];
        out += isoTimeUtc(l.timeMs);
        out += ',';
        if (row.kind == RowKind::Hop)
            out += std::to_string(row.hop);
        out += ',';
        out += row.address.text();  // digits, dots and colons: nothing to quote
        out += ',';
        // A lost echo leaves the field empty rather than 0, which would read as a very fast
        // answer.
        if (l.sample.answered)
            out += std::to_string(l.sample.roundTripMs);
        out += '\n';
    }
    return out;
}

}  // namespace tarvelin
