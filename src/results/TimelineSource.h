// Where the timeline window's echoes come from: the results table while polling (its rows'
// histories, the range ending now), or a monitor's recording (recording/RecordingTimelineSource.h,
// the range ending at its newest probe). The window asks the same questions of either.
#pragma once

#include "results/Timeline.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarvelin {

class ResultsTable;

// A host the timeline can show alone.
struct TimelineHost {
    long key = 0;            // what build() and csv() take to show it alone
    uint16_t hop = 0;        // a trace hop's number, 0 for other rows
    std::string address;
    std::string name;        // reverse or official name, may be empty

    friend bool operator==(const TimelineHost&, const TimelineHost&) = default;
};

class TimelineSource {
public:
    virtual ~TimelineSource() = default;

    // True: the ranges end now and the newest echoes come as they are polled. False: a record of
    // the past, whose ranges end at its newest echo.
    virtual bool live() const = 0;
    // The targets to pick from (a recording may hold several); empty when there is no choice.
    virtual std::vector<std::string> targets() { return {}; }
    virtual void selectTarget(const std::string&) {}
    virtual std::string target() const { return {}; }

    // The hosts with echoes in [fromMs, toMs), in route order.
    virtual std::vector<TimelineHost> hosts(int64_t fromMs, int64_t toMs) = 0;
    // Changes whenever a host's key may mean another host from now on (rows were removed).
    virtual uint64_t layout() = 0;
    // Changes whenever there may be something new to draw.
    virtual uint64_t version() = 0;
    // The chart's data: every host's echoes (onlyHost's alone unless it is -1) in count buckets.
    virtual TimelineData build(int64_t fromMs, int64_t toMs, size_t count, long onlyHost) = 0;
    // The oldest and the newest echo there is; none while there is none.
    virtual std::optional<std::pair<int64_t, int64_t>> span() = 0;
    // The echoes of [fromMs, toMs) as CSV, for the Export button.
    virtual std::string csv(int64_t fromMs, int64_t toMs, long onlyHost) = 0;
    // Why the last question could not be answered (a recording that became unreadable); empty
    // while all is well.
    virtual std::string error() const { return {}; }
};

// The results table's polled rows: a host is a row (its index the key), the CSV the kept echoes.
class TableTimelineSource final : public TimelineSource {
public:
    explicit TableTimelineSource(ResultsTable& table) : m_table(table) {}

    bool live() const override { return true; }
    std::vector<TimelineHost> hosts(int64_t fromMs, int64_t toMs) override;
    uint64_t layout() override;
    uint64_t version() override;
    TimelineData build(int64_t fromMs, int64_t toMs, size_t count, long onlyHost) override;
    std::optional<std::pair<int64_t, int64_t>> span() override;
    std::string csv(int64_t fromMs, int64_t toMs, long onlyHost) override;

private:
    ResultsTable& m_table;
};

}  // namespace tarvelin
