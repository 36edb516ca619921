// What the monitor will do for the metrics tests until it exists: an engine's poll turned into
// the monitor's records. The route is told from the rows polled, each ProbeEvent becomes a
// ProbeRecord handed to the sink on the probing thread, and the feed notes when each record came
// and how long the sink took with it.
#pragma once

#include "engine/Engine.h"
#include "results/CellText.h"
#include "shared/ProbeRecord.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tarvelin::test {

// A hop as the test network has it and the rows list it.
struct LabHop {
    uint16_t hop;
    const char* address;
    const char* name;
};

class ProbeFeed final : public EngineListener {
public:
    using Clock = std::chrono::steady_clock;

    struct Arrival {
        Clock::time_point at;     // when the record reached the sink
        Clock::duration inSink;   // how long onProbe() took
        uint16_t hop;
        std::optional<uint32_t> roundTripMicros;
    };

    ProbeFeed(ProbeSink& sink, std::string target) : m_sink(sink), m_target(std::move(target)) {}

    // Lists the hops as the engine's rows (the last one the target itself) and tells the sink
    // the route.
    void setRoute(Engine& engine, const std::vector<LabHop>& hops)
    {
        std::vector<ResultRow> rows;
        RouteRecord route;
        route.target = m_target;
        for (const LabHop& h : hops) {
            const IpAddress address = *IpAddress::parse(h.address);
            rows.push_back(makeHopRow(h.name, address, h.hop, 0));
            route.hops.push_back({h.hop, address, h.name});
        }
        m_destination = route.hops.back().address;
        route.destination = m_destination;
        engine.results().assign(rows);
        m_sink.onRoute(route);
    }

    void onEngineEvent(const EngineEvent& event) override
    {
        const auto* probe = std::get_if<ProbeEvent>(&event);
        if (probe == nullptr)
            return;
        const ProbeRecord record{m_target,      probe->hop,    probe->address, probe->address == m_destination,
                                 probe->sentMs, probe->roundTripMicros, probe->probe};
        const auto before = Clock::now();
        m_sink.onProbe(record);
        const auto after = Clock::now();
        const std::lock_guard lock(m_mutex);
        m_arrivals.push_back({after, after - before, probe->hop, probe->roundTripMicros});
    }

    std::vector<Arrival> arrivals() const
    {
        const std::lock_guard lock(m_mutex);
        return m_arrivals;
    }

    // The records of one hop that came in [from, to).
    std::vector<Clock::time_point> arrivalsOf(uint16_t hop, Clock::time_point from, Clock::time_point to) const
    {
        std::vector<Clock::time_point> times;
        for (const Arrival& a : arrivals())
            if (a.hop == hop && a.at >= from && a.at < to)
                times.push_back(a.at);
        return times;
    }

private:
    ProbeSink& m_sink;
    const std::string m_target;
    IpAddress m_destination;
    mutable std::mutex m_mutex;
    std::vector<Arrival> m_arrivals;
};

// The longest gap between consecutive times (and from/to the ends of [from, to)).
inline ProbeFeed::Clock::duration longestGap(const std::vector<ProbeFeed::Clock::time_point>& times,
                                             ProbeFeed::Clock::time_point from, ProbeFeed::Clock::time_point to)
{
    ProbeFeed::Clock::duration longest{0};
    ProbeFeed::Clock::time_point previous = from;
    for (const auto t : times) {
        longest = std::max(longest, t - previous);
        previous = t;
    }
    return std::max(longest, to - previous);
}

}  // namespace tarvelin::test
