// History: every poll echo of one row over time, in bounded memory. The recent echoes are kept
// one by one; all of them also go into one-second summaries for the last quarter of an hour, and
// older seconds into coarse summaries of ten seconds that widen (two neighbours merged into one)
// whenever there are too many, so the memory stays bounded whatever the echo rate and however
// long polling runs: at most about 128 KiB a row.
// Jitter, the smoothed difference of consecutive round-trip times, is computed here too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace tarvelin {

// One poll echo.
struct HistorySample {
    int64_t timeMs = 0;         // wall-clock time the echo was sent, ms since the epoch (UTC)
    uint32_t roundTripMs = 0;   // round-trip time of the answer; 0 when lost
    bool answered = false;      // false: the echo was lost

    friend bool operator==(const HistorySample&, const HistorySample&) = default;
};

// The echoes of one interval [startMs, startMs + widthMs).
struct HistorySummary {
    static constexpr uint32_t kNoMin = 4294967295u;

    int64_t startMs = 0;        // start of the interval, wall clock, ms since the epoch
    uint32_t widthMs = 0;       // length of the interval
    uint32_t sent = 0;          // echoes sent in the interval
    uint32_t lost = 0;          // of those, not answered
    uint32_t minMs = kNoMin;    // fastest answer; kNoMin when none was answered
    uint32_t maxMs = 0;         // slowest answer
    uint64_t sumMs = 0;         // sum of the answered round-trip times

    uint32_t answered() const { return sent - lost; }
    // The average round-trip time of the answered echoes; none when all were lost.
    std::optional<double> averageMs() const;
    void add(const HistorySample& sample);
    // Takes in the echoes of another summary; the interval grows to cover both.
    void merge(const HistorySummary& other);

    friend bool operator==(const HistorySummary&, const HistorySummary&) = default;
};

// The jitter after one more answer: the interarrival jitter of RFC 3550 (6.4.1) taken over
// consecutive answered round-trip times, J += (|D| - J) / 16 with D the difference between this
// answer's time and the previous answer's. Lost echoes in between are skipped (D spans them).
// No previous answer: no jitter yet. The first difference starts from J = 0.
std::optional<double> nextJitter(std::optional<double> jitter, std::optional<uint32_t> previousMs,
                                 uint32_t roundTripMs);

// What a reader takes out of a history: summaries for the time before the first raw sample,
// then every raw sample, both oldest first.
struct HistoryExtract {
    std::vector<HistorySummary> summaries;
    std::vector<HistorySample> samples;
    uint64_t recorded = 0;      // echoes recorded since the history began (a change counter)
};

class History final {
public:
    static constexpr size_t kRawLimit = 2048;       // recent echoes kept one by one
    static constexpr uint32_t kFineWidthMs = 1000;  // one-second summaries ...
    static constexpr size_t kFineLimit = 900;       // ... for the last 15 minutes of polled seconds
    static constexpr uint32_t kCoarseWidthMs = 10000;  // older: ten seconds at first (4 hours) ...
    static constexpr size_t kCoarseLimit = 1440;       // ... and at most this many, widening

    // Adds one echo. Samples are kept in time order: one that is older than the last (the wall
    // clock was set back) counts as taken at the last one's time.
    void record(HistorySample sample);

    // Everything from fromMs on (summaries that end after it, samples at or after it).
    // The summary that holds the oldest raw sample stands for the raw samples of its interval.
    HistoryExtract extract(int64_t fromMs = INT64_MIN) const;
    // The echoes still kept one by one, from fromMs on.
    std::vector<HistorySample> samples(int64_t fromMs = INT64_MIN) const;
    uint64_t recorded() const;
    // Bytes the history holds (its containers' capacity and the object itself).
    size_t memoryBytes() const;
    // The coarse summaries' current width.
    uint32_t coarseWidthMs() const;

private:
    // A ring of at most limit elements that grows as needed: the memory follows what is kept.
    template <typename T>
    struct Ring {
        std::vector<T> items;
        size_t head = 0;   // index of the oldest
        size_t count = 0;

        T& at(size_t i) { return items[(head + i) % items.size()]; }
        const T& at(size_t i) const { return items[(head + i) % items.size()]; }
        T& back() { return at(count - 1); }
        // Appends; when full, the oldest is overwritten and returned.
        std::optional<T> push(const T& value, size_t limit);
    };

    void foldIntoCoarse(const HistorySummary& fine);
    std::vector<HistorySample> rawFrom(int64_t from) const;  // with the lock held

    mutable std::mutex m_mutex;
    Ring<HistorySample> m_raw;
    Ring<HistorySummary> m_fine;
    std::vector<HistorySummary> m_coarse;          // oldest first
    uint32_t m_coarseWidthMs = kCoarseWidthMs;
    int64_t m_lastTimeMs = INT64_MIN;
    uint64_t m_recorded = 0;
};

}  // namespace tarvelin
