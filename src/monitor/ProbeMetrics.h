// ProbeMetrics: the figures of the metrics feed, kept per watched route and per hop (target,
// probe kind, hop, address) from the monitor's records, and handed to prometheus-cpp as metric
// families, which its serializer writes in the Prometheus text format (label values escaped
// there, whatever a host name holds). No HTTP here: MetricsEndpoint serves these.
//
// The families (labels in braces; hop series: target, probe, hop, address):
//   tarvelin_build_info{version}                     1
//   tarvelin_route_hops{target,probe}                hops of the route as last traced, silent ones included
//   tarvelin_route_changes_total{target,probe}       times the route changed since the start
//   tarvelin_route_hop_info{...,name,destination}    1 per answering hop: its reverse name, and
//                                                    whether it is the target itself
//   tarvelin_probes_sent_total{hop series}           probes sent
//   tarvelin_probes_lost_total{hop series}           of those, not answered
//   tarvelin_round_trip_seconds{hop series}          histogram of the answered probes' times
//   tarvelin_last_round_trip_seconds{hop series}     the latest answer's time (none before one)
//   tarvelin_jitter_seconds{hop series}              RFC 3550 jitter (none before two answers)
//
// A route change takes the series of the hops the new route no longer has away (an exporter
// shows what exists now: Prometheus marks the vanished series stale at the next scrape, so graphs
// end instead of flat-lining at the last value, and its rate() takes a series that comes back
// from zero as a counter reset). A probe of such a hop that lands after the change (it was in
// flight) is not counted, so that it does not bring the series back.
//
// Threads: onRoute() and onProbe() come on probing threads and hold the one lock only to update a
// few numbers; Collect() holds it only to copy them, and builds the families after letting go.
// So a probe never waits for a client, nor for more than one copy of the figures.
#pragma once

#include "shared/IpAddress.h"
#include "shared/ProbeKind.h"
#include "shared/ProbeRecord.h"

#include <prometheus/collectable.h>
#include <prometheus/metric_family.h>

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace tarvelin {

class ProbeMetrics final : public ProbeSink, public prometheus::Collectable {
public:
    // The round trip histogram's bounds in microseconds: close steps where game pings live
    // (5 to 100 ms), the lamp scale's bounds above (200 to 650 ms: le="0.25" counts the answers
    // rated good or better), and 1 and 2 s towards the probes' time-outs. Histogram rather than
    // summary: it costs one increment a probe, adds up over hops and instances, and
    // histogram_quantile() gives any quantile over any window at query time.
    static constexpr std::array<uint32_t, 16> kBucketMicros = {
        5000,   10000,  20000,  30000,  50000,  75000,  100000,  150000,
        200000, 250000, 350000, 450000, 550000, 650000, 1000000, 2000000,
    };

    explicit ProbeMetrics(std::string version);

    void onRoute(const RouteRecord& route) override;
    void onProbe(const ProbeRecord& probe) override;

    std::vector<prometheus::MetricFamily> Collect() const override;
    // Collect() in the Prometheus text format, as a scrape gets it.
    std::string exposition() const;

private:
    // One watched route: a target probed with one kind.
    struct RouteKey {
        std::string target;
        ProbeKind probe;
    };
    // One hop series.
    struct SeriesKey {
        std::string target;
        ProbeKind probe;
        uint16_t hop = 0;
        IpAddress address;
    };
    // The same keys borrowing the target, so that a probe finds its series without a copy.
    struct RouteView {
        std::string_view target;
        ProbeKind probe;
    };
    struct SeriesView {
        std::string_view target;
        ProbeKind probe;
        uint16_t hop = 0;
        IpAddress address;
    };
    struct KeyOrder {
        using is_transparent = void;
        template <class A, class B>
        bool operator()(const A& a, const B& b) const
        {
            return tie(a) < tie(b);
        }
        template <class K>
        static auto tie(const K& k)
        {
            if constexpr (requires { k.hop; })
                return std::tuple(std::string_view(k.target), k.probe.protocol, k.probe.port, k.hop,
                                  k.address.family(), k.address.bytes());
            else
                return std::tuple(std::string_view(k.target), k.probe.protocol, k.probe.port);
        }
    };
    struct HopFigures {
        uint64_t sent = 0;
        uint64_t lost = 0;
        std::array<uint64_t, kBucketMicros.size() + 1> buckets{};  // per bound, the last above all
        uint64_t sumMicros = 0;                                    // of the answered probes
        std::optional<uint32_t> lastMicros;
        std::optional<double> jitterMicros;
    };
    struct RouteState {
        std::vector<RouteHop> hops;
        IpAddress destination;
        uint64_t changes = 0;
        // Whether a probe of this hop and address belongs to the route: one of its hops, or the
        // target itself (destinationProbe) when the trace did not reach it.
        bool has(uint16_t hop, const IpAddress& address, bool destinationProbe) const;
    };

    const std::string m_version;
    mutable std::mutex m_mutex;  // guards both maps
    std::map<RouteKey, RouteState, KeyOrder> m_routes;
    std::map<SeriesKey, HopFigures, KeyOrder> m_series;
};

}  // namespace tarvelin
