// The results table as the timeline's source.
#include "results/TimelineSource.h"

#include "results/ResultsTable.h"

namespace tarvelin {

std::vector<TimelineHost> TableTimelineSource::hosts(int64_t, int64_t)
{
    std::vector<TimelineHost> out;
    const std::vector<ResultRow> rows = m_table.rows();
    for (size_t r = 0; r < rows.size(); ++r)
        if (rows[r].history)
            out.push_back({long(r), rows[r].kind == RowKind::Hop ? rows[r].hop : uint16_t{0}, rows[r].address.text(),
                           rows[r].hostName});
    return out;
}

uint64_t TableTimelineSource::layout() { return m_table.layout(); }

uint64_t TableTimelineSource::version()
{
    // Echoes recorded by every row so far: unchanged means nothing to draw anew.
    uint64_t n = 0;
    for (const ResultRow& row : m_table.rows())
        if (row.history)
            n += row.history->recorded();
    return n;
}

TimelineData TableTimelineSource::build(int64_t fromMs, int64_t toMs, size_t count, long onlyHost)
{
    return buildTimeline(m_table.rows(), fromMs, toMs, count, onlyHost);
}

std::optional<std::pair<int64_t, int64_t>> TableTimelineSource::span()
{
    const std::vector<ResultRow> rows = m_table.rows();
    constexpr int64_t kNone = INT64_MAX;
    const int64_t oldest = oldestEchoMs(rows, kNone);
    if (oldest == kNone)
        return std::nullopt;
    return std::make_pair(oldest, std::max(newestEchoMs(rows, oldest), oldest));
}

std::string TableTimelineSource::csv(int64_t fromMs, int64_t, long onlyHost)
{
    // The kept echoes from the range's start on, as the export always wrote them.
    return timelineCsv(m_table.rows(), fromMs, onlyHost);
}

}  // namespace tarvelin
