// RecordingReader: a recording opened read-only (also while a monitor writes it): its targets,
// the routes each was traced along, a lane per (hop, address) probed, and the probes of any time
// range as the timeline and the console take them, from the tier that fits the detail asked for.
#pragma once

#include "recording/RecordingSchema.h"
#include "results/History.h"
#include "shared/ProbeRecord.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarvelin {

// One (target, hop, address, probe kind) that was probed: a lane of the timeline.
struct RecordedLane {
    int64_t id = 0;              // its key in the file (the series table)
    std::string target;
    uint16_t hop = 0;
    IpAddress address;
    std::string name;            // the reverse name the newest route gave the address; may be empty
    bool destination = false;    // the target itself answered here
    ProbeKind probe;
    int64_t firstMs = 0;         // its first and last probe (older ones may be summaries by now)
    int64_t lastMs = 0;
};

struct RecordedRoute {
    int64_t timeMs = 0;          // when the trace ended
    IpAddress destination;
    ProbeKind probe;
    std::vector<RouteHop> hops;  // silent hops with an unspecified address
};

struct RecordedProbe {
    int64_t lane = 0;
    int64_t timeMs = 0;                        // sent, ms since the epoch (UTC)
    std::optional<uint32_t> roundTripMicros;   // none: lost
};

// The probes of one lane in [startMs, startMs + widthMs).
struct RecordedSummary {
    int64_t lane = 0;
    int64_t startMs = 0;
    int64_t widthMs = 0;                       // a minute or an hour
    uint32_t sent = 0;
    uint32_t lost = 0;
    std::optional<uint32_t> minMicros;         // none when every probe was lost
    std::optional<uint32_t> maxMicros;
    uint64_t sumMicros = 0;                    // of the answered probes

    std::optional<double> averageMicros() const;
};

class RecordingReader final {
public:
    // Null, with error set, when the file cannot be read or is not a recording.
    static std::unique_ptr<RecordingReader> open(const std::string& path, std::string& error);

    const std::string& path() const { return m_path; }
    // Why the last call that returned false failed ("the recording '/path' is damaged (...)").
    const std::string& error() const { return m_error; }

    // The targets, sorted by name.
    bool targets(std::vector<std::string>& out);
    // The lanes of a target (every target's when it is empty), by target, hop, then first probe.
    bool lanes(const std::string& target, std::vector<RecordedLane>& out);
    // The routes of a target as they changed, oldest first.
    bool routes(const std::string& target, std::vector<RecordedRoute>& out);
    // The oldest and newest moment the recording still tells of the target (every target when
    // empty); none when it holds no probe of it.
    bool span(const std::string& target, std::optional<std::pair<int64_t, int64_t>>& out);

    // The probes of a target (every target when empty) over [fromMs, toMs), every moment told
    // once: summaries (oldest first, those reaching into the range included) and then raw probes
    // (oldest first, lanes in their order at the same moment). resolutionMs is the detail wanted:
    // the coarsest tier no wider than it is taken where it is kept (hour summaries from an hour
    // on, minute summaries from a minute, else raw probes), a finer one where it is not folded
    // yet and a coarser one where it is pruned already. 0: the finest kept everywhere.
    // The callbacks run inside one read of the file, which sees the file as it was at its start.
    bool visit(const std::string& target, int64_t fromMs, int64_t toMs, int64_t resolutionMs,
               const std::function<void(const RecordedSummary&)>& summary,
               const std::function<void(const RecordedProbe&)>& probe);
    // The same as the timeline buckets it: per lane id, summaries and samples in milliseconds
    // (truncated from the microseconds, as the live history keeps them).
    bool extract(const std::string& target, int64_t fromMs, int64_t toMs, int64_t resolutionMs,
                 std::map<int64_t, HistoryExtract>& out);

    // Changes whenever another connection has committed to the file since the last call.
    uint64_t dataVersion();

private:
    RecordingReader(std::string path, sql::Db db) : m_path(std::move(path)), m_db(std::move(db)) {}
    bool fail(int rc);
    bool visitSummaries(const char* table, int64_t width, const std::string& target, int64_t from, int64_t to,
                        const std::function<void(const RecordedSummary&)>& summary);
    bool visitProbes(const std::string& target, int64_t from, int64_t to,
                     const std::function<void(const RecordedProbe&)>& probe);

    std::string m_path;
    sql::Db m_db;
    std::string m_error;
};

}  // namespace tarvelin
