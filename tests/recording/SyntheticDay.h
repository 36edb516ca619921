// A day of a monitor's recording made up for the timeline's tests and its screenshot: the route
// to game.example (eight hops) probed from 2027-01-04T00:00Z for 24 hours, with a lag spike in
// the afternoon from hop 3 on, a loss burst in the evening from hop 5 on, the evening's busier
// network a few ms slower, and hop 6 moving to another router at 09:00; beside it six hours of a
// second, shorter route to eu.game.example. Written through the recorder on a test clock.
#pragma once

#include "recording/Recorder.h"

#include "RecordingTestSupport.h"

#include <cstdint>
#include <string>

namespace tarvelin::test::day {

struct Hop {
    const char* address;
    const char* name;
    double ms;
};

inline constexpr Hop kRoute[] = {
    {"192.0.2.1", "gw.home.example", 1.2},          {"198.51.100.1", "", 8.5},
    {"198.51.100.17", "edge1.isp.example", 11.0},    {"198.51.100.33", "core2.isp.example", 14.0},
    {"198.51.100.70", "peer.transit.example", 21.0}, {"203.0.113.5", "", 24.0},
    {"203.0.113.60", "dc-gw.example", 28.0},         {"203.0.113.44", "game.example", 30.5},
};
inline constexpr const char* kMovedHop6 = "203.0.113.9";   // hop 6 from 09:00 on
inline constexpr int64_t kMoveAt = 9 * kHour;
inline constexpr int64_t kSpikeFrom = 14 * kHour, kSpikeTo = 14 * kHour + 15 * kMinute;  // hop 3 on, +90 ms
inline constexpr int kSpikeHop = 3;
inline constexpr int64_t kBurstFrom = 20 * kHour + 10 * kMinute, kBurstTo = 20 * kHour + 40 * kMinute;  // hop 5 on
inline constexpr int kBurstHop = 5;

// A fixed pseudo-random stream, the same in every run.
class Noise final {
public:
    double next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        return double(m_state >> 11) / double(uint64_t{1} << 53);
    }

private:
    uint64_t m_state = 0x9E3779B97F4A7C15ull;
};

inline RouteRecord routeAt(int64_t timeMs)
{
    RouteRecord r;
    r.target = "game.example";
    r.destination = *IpAddress::parse(kRoute[7].address);
    r.timeMs = timeMs;
    for (int h = 1; h <= 8; ++h) {
        const bool moved = h == 6 && timeMs >= kDay0 + kMoveAt;
        r.hops.push_back({uint16_t(h), *IpAddress::parse(moved ? kMovedHop6 : kRoute[h - 1].address),
                          moved ? "transit2.example" : kRoute[h - 1].name});
    }
    return r;
}

// Writes the day into path, a probe every stepMs a hop; "" or what went wrong.
inline std::string write(const std::string& path, int64_t stepMs)
{
    TestClock clock;
    RecorderSettings settings;
    settings.path = path;
    RecorderSeams seams;
    seams.clockMs = clock.seam();
    std::string error;
    auto recorder = Recorder::open(settings, error, seams);
    if (!recorder)
        return error;
    Noise noise;
    recorder->onRoute(routeAt(kDay0));
    for (int64_t t = kDay0; t < kDay0 + kDay; t += stepMs) {
        const int64_t of = t - kDay0;
        if (of == kMoveAt)
            recorder->onRoute(routeAt(t));
        for (int h = 1; h <= 8; ++h) {
            ProbeRecord p;
            p.target = "game.example";
            p.hop = uint16_t(h);
            p.address = routeAt(t).hops[size_t(h - 1)].address;
            p.destination = h == 8;
            p.timeMs = t + h * 3;
            double ms = kRoute[h - 1].ms * (0.95 + 0.12 * noise.next());
            if (h >= 4 && of >= 18 * kHour && of < 23 * kHour)
                ms += 4.0 + 3.0 * noise.next();  // the busy evening
            if (h >= kSpikeHop && of >= kSpikeFrom && of < kSpikeTo)
                ms += 70.0 + 40.0 * noise.next();
            const bool lost = (h >= kBurstHop && of >= kBurstFrom && of < kBurstTo && noise.next() < 0.3) ||
                              noise.next() < 0.0002;
            if (!lost)
                p.roundTripMicros = uint32_t(ms * 1000);
            recorder->onProbe(p);
        }
        clock.now = t + stepMs;
        if (of % kHour == 0 && !recorder->flush())
            return recorder->lastError().value_or("flush failed");
    }
    // The second target: a three-hop route, probed from 12:00 to 18:00 (older than the clock by
    // now: its probes come in late and go into the summaries made already).
    for (int64_t t = kDay0 + 12 * kHour; t < kDay0 + 18 * kHour; t += stepMs)
        for (int h = 1; h <= 3; ++h) {
            ProbeRecord p;
            p.target = "eu.game.example";
            p.hop = uint16_t(h);
            p.address = *IpAddress::parse(h == 3 ? "203.0.113.80" : kRoute[h - 1].address);
            p.destination = h == 3;
            p.timeMs = t + h * 3;
            p.roundTripMicros = uint32_t((h == 3 ? 18.0 : kRoute[h - 1].ms) * (0.95 + 0.1 * noise.next()) * 1000);
            recorder->onProbe(p);
            if ((t - kDay0) % kHour == 0 && h == 3 && !recorder->flush())
                return recorder->lastError().value_or("flush failed");
        }
    clock.now = kDay0 + kDay + kMinute;
    recorder->close();
    return recorder->lastError().value_or("");
}

}  // namespace tarvelin::test::day
