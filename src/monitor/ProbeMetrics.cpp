// The metrics feed's figures: taking in the records, and the families a scrape gets.
#include "monitor/ProbeMetrics.h"

#include "results/History.h"
#include "shared/OutsideText.h"

#include <prometheus/text_serializer.h>

#include <algorithm>
#include <iterator>
#include <utility>

namespace tarvelin {

namespace {

using prometheus::ClientMetric;
using prometheus::MetricFamily;
using prometheus::MetricType;

// The figures are kept in whole microseconds and exported in seconds. Dividing by a double keeps
// the fraction: 5000 becomes 0.005.
constexpr double kMicrosPerSecond = 1e6;

MetricFamily family(const char* name, const char* help, MetricType type)
{
    MetricFamily f;
    f.name = name;
    f.help = help;
    f.type = type;
    return f;
}

// Passes the value on unchecked, unlike outsideLabel(), so it suits text that is already valid
// UTF-8, such as a hop number.
ClientMetric::Label label(const char* name, std::string value) { return {name, std::move(value)}; }

// A label value from outside (the target as the user named it, a reverse name): the serializer
// escapes it, and it is made valid UTF-8 first, as the text format wants; Prometheus would refuse
// the whole scrape for one bad byte in a name.
ClientMetric::Label outsideLabel(const char* name, std::string_view value) { return {name, validUtf8(value)}; }

}  // namespace

// Reads hops and destination, which onRoute() replaces, so the caller must hold m_mutex; both
// callers do.
bool ProbeMetrics::RouteState::has(uint16_t hop, const IpAddress& address, bool destinationProbe) const
{
    // Hop and address must match in the same entry. With A at hop 3 and B at hop 4, a probe of A
    // at hop 4 finds no match here.
    if (std::any_of(hops.begin(), hops.end(), [&](const RouteHop& h) { return h.hop == hop && h.address == address; }))
        return true;
    // The target probed where the trace did not reach it: at whatever hop the monitor counts it.
    return destinationProbe && address == destination &&
           std::none_of(hops.begin(), hops.end(), [&](const RouteHop& h) { return h.address == destination; });
}

ProbeMetrics::ProbeMetrics(std::string version) : m_version(std::move(version)) {}

// Replaces what is known of the route, then drops the series it no longer covers. The first report
// of a route leaves changes at 0; reports of routes A, A, B in turn leave it at 1.
void ProbeMetrics::onRoute(const RouteRecord& route)
{
    // Held to the end, so that onProbe() cannot add to or revive a series between the change of
    // route and the clean-up.
    const std::lock_guard lock(m_mutex);
    auto it = m_routes.find(RouteView{route.target, route.probe});
    if (it == m_routes.end()) {
        it = m_routes.emplace(RouteKey{route.target, route.probe}, RouteState{}).first;
    } else if (it->second.hops != route.hops || it->second.destination != route.destination) {
        // The comparison has to come before the assignments below, which overwrite the old route.
        ++it->second.changes;
    }
    RouteState& state = it->second;
    // The new route must be in place before the loop below, as has() judges each series by it.
    state.hops = route.hops;
    state.destination = route.destination;
    // The hops this route no longer has: their series go.
    auto series = m_series.lower_bound(SeriesView{route.target, route.probe, 0, IpAddress()});
    // KeyOrder sorts by target, protocol and port before the hop, so a route's series lie side by
    // side and the walk can end at the first one of another route.
    while (series != m_series.end() && series->first.target == route.target && series->first.probe == route.probe) {
        // A series does not record whether its probes were meant for the target, so true is passed
        // and has() decides by address. erase() returns the next series, so only the kept ones are
        // stepped over.
        if (state.has(series->first.hop, series->first.address, true))
            ++series;
        else
            series = m_series.erase(series);
    }
}

void ProbeMetrics::onProbe(const ProbeRecord& probe)
{
    const std::lock_guard lock(m_mutex);
    // Only a known route can turn a probe away: a probe that comes before its route has been
    // reported is counted.
    if (const auto route = m_routes.find(RouteView{probe.target, probe.probe});
        route != m_routes.end() && !route->second.has(probe.hop, probe.address, probe.destination))
        return;  // a hop of a route no longer watched
    // Borrows the target's text for the lookup; the string is copied only when the series is new.
    const SeriesView key{probe.target, probe.probe, probe.hop, probe.address};
    auto it = m_series.find(key);
    if (it == m_series.end())
        it = m_series.emplace(SeriesKey{probe.target, probe.probe, probe.hop, probe.address}, HopFigures{}).first;
    HopFigures& f = it->second;
    // Counted before the outcome is looked at, so sent is always lost plus the answers in the
    // buckets.
    ++f.sent;
    // A lost probe leaves lastMicros and the jitter as they are, so the next answer is compared
    // with the last one before the gap.
    if (!probe.roundTripMicros) {
        ++f.lost;
        return;
    }
    const uint32_t micros = *probe.roundTripMicros;
    // Finds the first bound not below the time, so bounds are inclusive, as Prometheus's le is:
    // 5000 goes to bucket 0, 5001 to bucket 1. Above 2000000 it gives end(), index 16, which is
    // the extra last bucket.
    const auto bound = std::lower_bound(kBucketMicros.begin(), kBucketMicros.end(), micros);
    ++f.buckets[static_cast<size_t>(bound - kBucketMicros.begin())];
    f.sumMicros += micros;
    // The window's jitter, fed microseconds: J += (|D| - J) / 16 keeps any unit it is given.
    f.jitterMicros = nextJitter(f.jitterMicros, f.lastMicros, micros);
    // Set after nextJitter(), which needs the previous answer's time.
    f.lastMicros = micros;
}

std::vector<MetricFamily> ProbeMetrics::Collect() const
{
    // Copied under the lock, turned into families after it.
    std::vector<std::pair<SeriesKey, HopFigures>> series;
    std::vector<std::pair<RouteKey, RouteState>> routes;
    {
        // One lock for both copies, so that routes and series show the same moment.
        const std::lock_guard lock(m_mutex);
        series.assign(m_series.begin(), m_series.end());
        routes.assign(m_routes.begin(), m_routes.end());
    }

    MetricFamily build = family("tarvelin_build_info", "Tarvelin's version; always 1", MetricType::Gauge);
    ClientMetric one;
    one.label = {label("version", m_version)};
    one.gauge.value = 1;
    build.metric.push_back(std::move(one));

    MetricFamily hops = family("tarvelin_route_hops", "Hops of the watched route as last traced, silent hops included",
                               MetricType::Gauge);
    MetricFamily changes = family("tarvelin_route_changes_total", "Times the watched route changed since the monitor started",
                                  MetricType::Counter);
    MetricFamily hopInfo = family("tarvelin_route_hop_info",
                                  "Each answering hop of the watched route: its reverse name and whether it is the target; always 1",
                                  MetricType::Gauge);
    for (const auto& [key, state] : routes) {
        const std::string probe = probeKindText(key.probe);
        ClientMetric m;
        m.label = {outsideLabel("target", key.target), label("probe", probe)};
        m.gauge.value = static_cast<double>(state.hops.size());
        hops.metric.push_back(m);
        // The same labels serve both families; the gauge is cleared so that the counter's sample
        // does not carry the hop count.
        m.gauge = {};
        m.counter.value = static_cast<double>(state.changes);
        changes.metric.push_back(std::move(m));
        for (const RouteHop& hop : state.hops) {
            // A silent hop has no address to label. A route of 12 hops with 2 silent reports 12 in
            // tarvelin_route_hops and gets 10 series here.
            if (hop.address.isUnspecified())
                continue;
            ClientMetric info;
            info.label = {outsideLabel("target", key.target), label("probe", probe), label("hop", std::to_string(hop.hop)),
                          label("address", hop.address.text()), outsideLabel("name", hop.name),
                          label("destination", hop.address == state.destination ? "true" : "false")};
            info.gauge.value = 1;
            hopInfo.metric.push_back(std::move(info));
        }
    }

    MetricFamily sent = family("tarvelin_probes_sent_total", "Probes sent to the hop", MetricType::Counter);
    MetricFamily lost = family("tarvelin_probes_lost_total", "Probes sent to the hop that were not answered",
                               MetricType::Counter);
    MetricFamily roundTrip = family("tarvelin_round_trip_seconds", "Round-trip times of the hop's answered probes",
                                    MetricType::Histogram);
    MetricFamily last = family("tarvelin_last_round_trip_seconds", "Round-trip time of the hop's latest answer",
                               MetricType::Gauge);
    MetricFamily jitter = family("tarvelin_jitter_seconds",
                                 "Jitter of the hop's round-trip times (RFC 3550, over consecutive answers)",
                                 MetricType::Gauge);
    for (const auto& [key, f] : series) {
        ClientMetric m;
        m.label = {outsideLabel("target", key.target), label("probe", probeKindText(key.probe)),
                   label("hop", std::to_string(key.hop)), label("address", key.address.text())};
        ClientMetric c = m;
        c.counter.value = static_cast<double>(f.sent);
        sent.metric.push_back(c);
        c.counter.value = static_cast<double>(f.lost);
        lost.metric.push_back(std::move(c));

        ClientMetric h = m;
        // Prometheus buckets are cumulative while HopFigures counts each on its own: counts of 2,
        // 3, 1 go out as 2, 5, 6.
        uint64_t below = 0;
        for (size_t i = 0; i < kBucketMicros.size(); ++i) {
            below += f.buckets[i];
            h.histogram.bucket.push_back({below, kBucketMicros[i] / kMicrosPerSecond});
        }
        // Answers above the last bound get no bucket of their own in the loop; the serializer
        // writes the +Inf line from this count.
        h.histogram.sample_count = below + f.buckets.back();  // the +Inf bucket's count
        h.histogram.sample_sum = static_cast<double>(f.sumMicros) / kMicrosPerSecond;
        roundTrip.metric.push_back(std::move(h));

        // A hop that has not answered yet gets no sample, as a 0 would read as an instant answer.
        if (f.lastMicros) {
            ClientMetric g = m;
            g.gauge.value = *f.lastMicros / kMicrosPerSecond;
            last.metric.push_back(std::move(g));
        }
        if (f.jitterMicros) {
            // The last use of m, which is moved from below; a family added after this needs its
            // own copy made earlier.
            m.gauge.value = *f.jitterMicros / kMicrosPerSecond;
            jitter.metric.push_back(std::move(m));
        }
    }

    std::vector<MetricFamily> families;
    // Pointers let the families be moved out, where a list of values would copy them. Families
    // without samples are left out, so before the first route or probe only the build info is
    // returned.
    for (MetricFamily* f : {&build, &hops, &changes, &hopInfo, &sent, &lost, &roundTrip, &last, &jitter})
        if (!f->metric.empty())
            families.push_back(std::move(*f));
    return families;
}

// Takes a fresh copy of the figures on each call, under Collect()'s lock, so the caller must not
// hold m_mutex.
std::string ProbeMetrics::exposition() const { return prometheus::TextSerializer().Serialize(Collect()); }

}  // namespace tarvelin
