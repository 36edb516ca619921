// Not a test: a process that records synthetic probes for the crash and sharing tests, as a
// monitor would, until it is killed or has handed in --count probes.
//   recording_writer_helper FILE TARGET [--count N] [--cap BYTES] [--step-ms MS] [--pace-us US]
// Probe n goes to hop 1 + n % 10 of a ten-hop route at start + n * step-ms (the recorder's clock
// follows them, so days can pass in seconds) with n microseconds as its round trip, so the test
// can tell which ones arrived. Prints "ready" once the file is open, "handed N" after every 500
// probes and "done N" after a clean end.
#include "recording/Recorder.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <arpa/inet.h>

using namespace tarvelin;

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FILE TARGET [--count N] [--cap BYTES] [--step-ms MS] [--pace-us US]\n", argv[0]);
        return 2;
    }
    RecorderSettings settings;
    settings.path = argv[1];
    const std::string target = argv[2];
    long long count = -1;
    int64_t stepMs = 10;
    long paceUs = 50;
    for (int i = 3; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const long long value = std::atoll(argv[i + 1]);
        if (option == "--count")
            count = value;
        else if (option == "--cap")
            settings.sizeCapBytes = static_cast<uint64_t>(value);
        else if (option == "--step-ms")
            stepMs = value;
        else if (option == "--pace-us")
            paceUs = static_cast<long>(value);
    }
    constexpr int64_t kStart = 1'799'020'800'000;  // 2027-01-04T00:00:00Z
    std::atomic<int64_t> now{kStart};
    RecorderSeams seams;
    seams.clockMs = [&] { return now.load(); };
    seams.report = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
    std::string error;
    auto recorder = Recorder::open(settings, error, seams);
    if (!recorder) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    RouteRecord route;
    route.target = target;
    route.destination = *IpAddress::parse("203.0.113.10");
    route.timeMs = kStart;
    for (int h = 1; h <= 10; ++h)
        route.hops.push_back({uint16_t(h), h == 10 ? route.destination : IpAddress::fromV4(htonl(0xC0000200u + h)), ""});
    recorder->onRoute(route);
    for (long long n = 0; count < 0 || n < count; ++n) {
        ProbeRecord p;
        p.target = target;
        p.hop = static_cast<uint16_t>(1 + n % 10);
        p.address = route.hops[p.hop - 1].address;
        p.destination = p.hop == 10;
        p.timeMs = kStart + n * stepMs;
        p.roundTripMicros = static_cast<uint32_t>(n);
        recorder->onProbe(p);
        now = p.timeMs;
        if ((n + 1) % 500 == 0) {
            std::printf("handed %lld\n", n + 1);
            std::fflush(stdout);
        }
        if (paceUs > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(paceUs));
    }
    recorder->close();
    if (recorder->stats().dropped != 0 || recorder->lastError())
        return 1;
    std::printf("done %lld\n", count);
    return 0;
}
