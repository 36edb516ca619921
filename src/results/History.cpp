// History of one row: raw ring, one-second summaries, widening coarse summaries; and jitter.
#include "results/History.h"

#include <algorithm>
#include <cstdlib>

namespace tarvelin {

namespace {

// Start of the interval of the given width that holds t (floor, also before the epoch).
int64_t intervalStart(int64_t t, int64_t width)
{
    int64_t q = t / width;
    if (t % width != 0 && t < 0)
        --q;
    return q * width;
}

// Room for one more element, growing by doubling but never past limit: the capacity follows
// what is kept, and what is kept is bounded.
template <typename T>
void reserveOneMore(std::vector<T>& v, size_t limit)
{
    if (v.size() < v.capacity())
        return;
    v.reserve(std::min(limit, std::max<size_t>(16, v.capacity() * 2)));
}

}  // namespace

std::optional<double> HistorySummary::averageMs() const
{
    if (answered() == 0)
        return std::nullopt;
    return static_cast<double>(sumMs) / static_cast<double>(answered());
}

void HistorySummary::add(const HistorySample& sample)
{
    ++sent;
    if (!sample.answered) {
        ++lost;
        return;
    }
    minMs = std::min(minMs, sample.roundTripMs);
    maxMs = std::max(maxMs, sample.roundTripMs);
    sumMs += sample.roundTripMs;
}

void HistorySummary::merge(const HistorySummary& other)
{
    const int64_t end = std::max(startMs + widthMs, other.startMs + other.widthMs);
    startMs = std::min(startMs, other.startMs);
    widthMs = static_cast<uint32_t>(end - startMs);
    sent += other.sent;
    lost += other.lost;
    minMs = std::min(minMs, other.minMs);
    maxMs = std::max(maxMs, other.maxMs);
    sumMs += other.sumMs;
}

std::optional<double> nextJitter(std::optional<double> jitter, std::optional<uint32_t> previousMs,
                                 uint32_t roundTripMs)
{
    if (!previousMs)
        return std::nullopt;
    const double d = std::abs(static_cast<double>(roundTripMs) - static_cast<double>(*previousMs));
    const double j = jitter.value_or(0.0);
    return j + (d - j) / 16.0;
}

template <typename T>
std::optional<T> History::Ring<T>::push(const T& value, size_t limit)
{
    if (count < limit) {
        // Not yet full: nothing was overwritten, so the oldest is still at the front.
        reserveOneMore(items, limit);
        items.push_back(value);
        ++count;
        return std::nullopt;
    }
    T old = items[head];
    items[head] = value;
    head = (head + 1) % items.size();
    return old;
}

void History::record(HistorySample sample)
{
    std::lock_guard lock(m_mutex);
    sample.timeMs = std::max(sample.timeMs, m_lastTimeMs);
    m_lastTimeMs = sample.timeMs;
    ++m_recorded;

    m_raw.push(sample, kRawLimit);

    const int64_t second = intervalStart(sample.timeMs, kFineWidthMs);
    if (m_fine.count > 0 && m_fine.back().startMs == second) {
        m_fine.back().add(sample);
        return;
    }
    HistorySummary fine;
    fine.startMs = second;
    fine.widthMs = kFineWidthMs;
    fine.add(sample);
    if (const std::optional<HistorySummary> old = m_fine.push(fine, kFineLimit))
        foldIntoCoarse(*old);
}

void History::foldIntoCoarse(const HistorySummary& fine)
{
    const int64_t start = intervalStart(fine.startMs, m_coarseWidthMs);
    if (!m_coarse.empty() && m_coarse.back().startMs == start) {
        m_coarse.back().merge(fine);
        m_coarse.back().widthMs = m_coarseWidthMs;
        return;
    }
    HistorySummary coarse = fine;
    coarse.startMs = start;
    coarse.widthMs = m_coarseWidthMs;
    reserveOneMore(m_coarse, kCoarseLimit + 1);
    m_coarse.push_back(coarse);
    if (m_coarse.size() <= kCoarseLimit)
        return;

    // Too many: twice the width, neighbours that now share an interval merged, in place.
    m_coarseWidthMs *= 2;
    size_t kept = 0;
    for (size_t i = 0; i < m_coarse.size(); ++i) {
        HistorySummary s = m_coarse[i];
        s.startMs = intervalStart(s.startMs, m_coarseWidthMs);
        s.widthMs = m_coarseWidthMs;
        if (kept > 0 && m_coarse[kept - 1].startMs == s.startMs) {
            m_coarse[kept - 1].merge(s);
            m_coarse[kept - 1].widthMs = m_coarseWidthMs;
        } else {
            m_coarse[kept++] = s;
        }
    }
    m_coarse.resize(kept);
}

HistoryExtract History::extract(int64_t fromMs) const
{
    std::lock_guard lock(m_mutex);
    HistoryExtract out;
    out.recorded = m_recorded;

    // All summaries in time order. The newest coarse interval may reach into the first
    // one-second summaries: it ends where they begin, so that no time is told twice.
    std::vector<HistorySummary> all;
    all.reserve(m_coarse.size() + m_fine.count);
    const int64_t fineStart = m_fine.count > 0 ? m_fine.at(0).startMs : INT64_MAX;
    for (HistorySummary s : m_coarse) {
        if (s.startMs + s.widthMs > fineStart)
            s.widthMs = static_cast<uint32_t>(std::max<int64_t>(fineStart - s.startMs, 0));
        all.push_back(s);
    }
    for (size_t i = 0; i < m_fine.count; ++i)
        all.push_back(m_fine.at(i));

    // Summaries for the time before the raw samples, raw samples after: the cut is the end of
    // the summary that holds the oldest raw sample, so that every echo is told exactly once.
    int64_t cut = m_raw.count > 0 ? m_raw.at(0).timeMs : INT64_MAX;
    if (m_recorded == m_raw.count) {
        cut = fromMs;  // every echo is still raw: no summary is needed
    } else if (fromMs > cut) {
        cut = fromMs;  // the raw samples alone reach back far enough
    } else {
        for (const HistorySummary& s : all)
            if (s.startMs <= cut && cut < s.startMs + s.widthMs) {
                cut = s.startMs + s.widthMs;
                break;
            }
    }
    for (const HistorySummary& s : all) {
        const int64_t end = s.startMs + s.widthMs;
        if (end > fromMs && end <= cut && s.sent > 0)
            out.summaries.push_back(s);
    }

    out.samples = rawFrom(std::max(fromMs, cut));
    return out;
}

std::vector<HistorySample> History::samples(int64_t fromMs) const
{
    std::lock_guard lock(m_mutex);
    return rawFrom(fromMs);
}

std::vector<HistorySample> History::rawFrom(int64_t from) const
{
    // The raw samples are in time order: skip to the first one at or after from.
    std::vector<HistorySample> out;
    size_t first = 0;
    size_t last = m_raw.count;
    while (first < last) {
        const size_t mid = first + (last - first) / 2;
        if (m_raw.at(mid).timeMs < from)
            first = mid + 1;
        else
            last = mid;
    }
    out.reserve(m_raw.count - first);
    for (size_t i = first; i < m_raw.count; ++i)
        out.push_back(m_raw.at(i));
    return out;
}

uint64_t History::recorded() const
{
    std::lock_guard lock(m_mutex);
    return m_recorded;
}

size_t History::memoryBytes() const
{
    std::lock_guard lock(m_mutex);
    return sizeof(History) + m_raw.items.capacity() * sizeof(HistorySample) +
           m_fine.items.capacity() * sizeof(HistorySummary) + m_coarse.capacity() * sizeof(HistorySummary);
}

uint32_t History::coarseWidthMs() const
{
    std::lock_guard lock(m_mutex);
    return m_coarseWidthMs;
}

}  // namespace tarvelin
