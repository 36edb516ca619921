// Monitor benchmark: `tarvelin --monitor HOST` (one probe per hop per second, recording on as a
// user runs it) against `mtr --report -c N -i 1` (one round of probes to every hop a second) on a
// 30-node emulated route, for the same time, in the same run. Figures: CPU as a share of one core
// (CPU time over wall time) and peak RSS.
#include "../common/BenchSupport.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace tarvelin::bench {

namespace {

constexpr const char* kDestination = kThirtyNodeDestination;

int usageError(const char* self)
{
    std::fprintf(stderr,
                 "usage: %s [--seconds N] [--runs N]\n"
                 "       %s --in-lab COMMAND [ARGS...]   (runs a command on the emulated route)\n",
                 self, self);
    return 2;
}

}  // namespace

int runDriver(int argc, char** argv)
{
    int seconds = 600;
    int runs = 1;
    if (!parseIntOptions(argc, argv, {{"--seconds", &seconds}, {"--runs", &runs}}))
        return usageError(argv[0]);
    if (const int done = enterLabForDriver(argc, argv, thirtyNodeRoute("monitor.netlab.test")); done >= 0)
        return done;

    // The route is 30 hops long: the settings reach that far (20 by default). The recording goes
    // to a folder of the benchmark's own.
    char dir[] = "/tmp/monitor_bench_XXXXXX";
    if (mkdtemp(dir) == nullptr)
        return 1;
    const std::string settings = std::string(dir) + "/TARVELIN.INI";
    if (std::FILE* f = std::fopen(settings.c_str(), "w")) {
        std::fputs("[Options]\nMaxHops=30\n", f);
        std::fclose(f);
    }
    setenv("XDG_DATA_HOME", dir, 1);
    const std::vector<std::string> tarvelin = {TARVELIN_PROGRAM, "--monitor", kDestination, "--interval", "1",
                                               "--settings", settings, "--numeric"};
    const std::vector<std::string> mtr = {"mtr", "--report", "-c", std::to_string(seconds), "-i", "1", "-n",
                                          kDestination};
    std::printf("\nMonitor, one probe per hop a second on a 30-node route for %d s: %d runs, interleaved\n",
                seconds, runs);
    std::vector<double> ourCpu, theirCpu, ourRss, theirRss;
    for (int run = 0; run < runs; ++run) {
        const ChildResult t = runWatched(tarvelin, std::chrono::seconds(seconds));
        if (!t.ok)
            failed("tarvelin --monitor", t);
        const ChildResult m = runWatched(mtr);
        if (!m.ok)
            failed("mtr --report", m);
        ourCpu.push_back(t.cpuUs / (t.wallMs * 1000.0));
        theirCpu.push_back(m.cpuUs / (m.wallMs * 1000.0));
        ourRss.push_back(double(t.maxRssKb));
        theirRss.push_back(double(m.maxRssKb));
        std::printf("  run %d: tarvelin %.3f %% of a core (%.0f ms CPU in %.0f s), %ld KiB; "
                    "mtr %.3f %% (%.0f ms in %.0f s), %ld KiB\n",
                    run + 1, ourCpu.back() * 100, t.cpuUs / 1000, t.wallMs / 1000, t.maxRssKb, theirCpu.back() * 100,
                    m.cpuUs / 1000, m.wallMs / 1000, m.maxRssKb);
    }
    std::filesystem::remove_all(dir);
    const double cpu = median(ourCpu), reference = median(theirCpu);
    if (runs > 1)
        std::printf("  spread: tarvelin %.0f%%, mtr %.0f%%\n", spread(ourCpu) * 100, spread(theirCpu) * 100);
    std::printf("\n");
    addTableRow({"Monitor CPU, 30 hops at 1/s", format("%.3f %% core", cpu * 100),
                 format("mtr %.3f %% core", reference * 100), format("%.2fx", cpu / reference), "<= 1.00x mtr",
                 cpu <= reference});
    addTableRow({"Monitor peak RSS", format("%.0f KiB", median(ourRss)), format("mtr %.0f KiB", median(theirRss)),
                 format("%.2fx", median(ourRss) / median(theirRss)), "for comparison", false, false});
    return 0;
}

}  // namespace tarvelin::bench

int main(int argc, char** argv)
{
    return tarvelin::bench::runDriver(argc, argv);
}
