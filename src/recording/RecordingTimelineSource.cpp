// The recording as the timeline's source.
#include "recording/RecordingTimelineSource.h"

#include "recording/RecordingExport.h"

#include <algorithm>
#include <sstream>

namespace tarvelin {

namespace {

// A lane's last probe counts as inside it while the window's end does not: a lane probed from 1000
// to 2000 shows in 2000..3000 but not in 0..1000.
bool overlaps(const RecordedLane& lane, int64_t fromMs, int64_t toMs) { return lane.lastMs >= fromMs && lane.firstMs < toMs; }

}  // namespace

std::unique_ptr<RecordingTimelineSource> RecordingTimelineSource::open(const std::string& path, std::string& error)
{
    std::unique_ptr<RecordingReader> reader = RecordingReader::open(path, error);
    if (!reader)
        return nullptr;
    std::unique_ptr<RecordingTimelineSource> source(new RecordingTimelineSource(std::move(reader)));
    // Listing the targets also tests the file: a failed read lands in m_error and fails the open,
    // whereas a recording without targets opens with an empty m_target.
    const std::vector<std::string> all = source->targets();
    if (!source->m_error.empty()) {
        error = source->m_error;
        return nullptr;
    }
    if (!all.empty())
        source->m_target = all.front();
    return source;
}

void RecordingTimelineSource::noteError()
{
    // The first failure is kept until build() clears it, so later errors that follow from it do
    // not hide the cause.
    if (m_error.empty())
        m_error = m_reader->error();
}

std::vector<std::string> RecordingTimelineSource::targets()
{
    std::vector<std::string> out;
    if (!m_reader->targets(out))
        noteError();
    return out;
}

void RecordingTimelineSource::selectTarget(const std::string& target)
{
    if (target == m_target)
        return;
    m_target = target;
    ++m_layout;
    // The file's version has not moved, so only this impossible value makes lanes() read the new
    // target's lanes.
    m_lanesVersion = ~uint64_t{0};
}

uint64_t RecordingTimelineSource::version()
{
    const uint64_t now = m_reader->dataVersion();
    // Only inequality matters here; several writes between two calls raise m_version once.
    if (now != m_dataVersion) {
        m_dataVersion = now;
        ++m_version;
    }
    return m_version;
}

const std::vector<RecordedLane>& RecordingTimelineSource::lanes()
{
    const uint64_t v = version();
    if (v != m_lanesVersion) {
        // The version is marked as read only on success, so a failed read is tried again at the
        // next call.
        if (m_reader->lanes(m_target, m_lanes))
            m_lanesVersion = v;
        else
            noteError();
    }
    return m_lanes;
}

std::vector<TimelineHost> RecordingTimelineSource::hosts(int64_t fromMs, int64_t toMs)
{
    std::vector<TimelineHost> out;
    for (const RecordedLane& lane : lanes())
        if (overlaps(lane, fromMs, toMs))
            out.push_back({long(lane.id), lane.hop, lane.address.text(), lane.name});
    return out;
}

TimelineData RecordingTimelineSource::build(int64_t fromMs, int64_t toMs, size_t count, long onlyHost)
{
    m_error.clear();  // each rebuild says anew whether the file can be read
    TimelineData data;
    data.fromMs = fromMs;
    data.toMs = std::max(toMs, fromMs + 1);
    count = std::max<size_t>(count, 1);
    // Rounded up so that count buckets cover the whole range: 1000 ms in 300 buckets gives 1299 /
    // 300 = 4 ms, where 3 ms would reach only 900.
    data.bucketMs = std::max<int64_t>(1, (data.toMs - fromMs + int64_t(count) - 1) / int64_t(count));
    std::map<int64_t, HistoryExtract> extracts;
    // The coarsest tier no wider than a bucket: a week's chart reads hours, not raw probes.
    if (!m_reader->extract(m_target, fromMs, data.toMs, data.bucketMs, extracts)) {
        noteError();
        return data;
    }
    for (const RecordedLane& lane : lanes()) {
        // A negative onlyHost means every lane; otherwise it is a lane id, the same key hosts()
        // hands out.
        if ((onlyHost >= 0 && lane.id != onlyHost) || !overlaps(lane, fromMs, data.toMs))
            continue;
        TimelineLane out;
        out.row = size_t(lane.id);
        out.hop = lane.hop;
        out.address = lane.address.text();
        out.name = lane.name;
        const auto it = extracts.find(lane.id);
        // A lane without an extract still gets its buckets, made from an empty history.
        out.buckets = bucketHistory(it != extracts.end() ? it->second : HistoryExtract{}, fromMs, data.toMs, count);
        // Buckets without an answer are left out of maxMs, which is shared by all lanes of the
        // chart.
        for (const HistorySummary& b : out.buckets)
            if (b.answered() > 0)
                data.maxMs = std::max(data.maxMs, b.maxMs);
        data.lanes.push_back(std::move(out));
    }
    return data;
}

std::optional<std::pair<int64_t, int64_t>> RecordingTimelineSource::span()
{
    std::optional<std::pair<int64_t, int64_t>> out;
    if (!m_reader->span(m_target, out))
        noteError();
    return out;
}

std::string RecordingTimelineSource::csv(int64_t fromMs, int64_t toMs, long onlyHost)
{
    std::ostringstream out;
    if (!writeRecordingCsv(*m_reader, m_target, fromMs, toMs, out,
                           onlyHost >= 0 ? std::optional<int64_t>(onlyHost) : std::nullopt))
        noteError();
    // After a failure this still returns whatever had reached the stream; error() tells the
    // difference.
    return out.str();
}

}  // namespace tarvelin
