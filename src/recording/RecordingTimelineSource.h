// A recording as the timeline's source: one target at a time, a lane per (hop, address) probed
// (a route that changed shows the new hop's address as a lane of its own, empty before the
// change, rather than one lane whose times jump between two hosts), the data from the tier that
// fits the chart's buckets.
#pragma once

#include "recording/RecordingReader.h"
#include "results/TimelineSource.h"

#include <memory>
#include <string>
#include <vector>

namespace tarvelin {

class RecordingTimelineSource final : public TimelineSource {
public:
    // The file opened for reading; null with error set when it cannot be.
    static std::unique_ptr<RecordingTimelineSource> open(const std::string& path, std::string& error);

    const std::string& path() const { return m_reader->path(); }

    bool live() const override { return false; }
    std::vector<std::string> targets() override;
    void selectTarget(const std::string& target) override;
    std::string target() const override { return m_target; }
    std::vector<TimelineHost> hosts(int64_t fromMs, int64_t toMs) override;
    uint64_t layout() override { return m_layout; }
    uint64_t version() override;
    TimelineData build(int64_t fromMs, int64_t toMs, size_t count, long onlyHost) override;
    std::optional<std::pair<int64_t, int64_t>> span() override;
    std::string csv(int64_t fromMs, int64_t toMs, long onlyHost) override;
    std::string error() const override { return m_error; }

private:
    explicit RecordingTimelineSource(std::unique_ptr<RecordingReader> reader) : m_reader(std::move(reader)) {}
    // The target's lanes, read again when the file changed.
    const std::vector<RecordedLane>& lanes();
    void noteError();

    std::unique_ptr<RecordingReader> m_reader;
    std::string m_target;
    uint64_t m_layout = 0;               // a new target: the lanes' keys start anew
    std::vector<RecordedLane> m_lanes;
    uint64_t m_lanesVersion = ~uint64_t{0};
    uint64_t m_version = 0;              // counts the file's changes as seen by version()
    uint64_t m_dataVersion = 0;
    std::string m_error;
};

}  // namespace tarvelin
