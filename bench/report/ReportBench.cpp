// Report-mode benchmark: `tarvelin --report HOST --count 10 --interval 1` against
// `mtr --report -c 10 -i 1` on a 30-node emulated route (29 routers and the destination, each
// answering in 1 ms), in the same run. Both do ten rounds a second apart; the figure is the wall
// time of the whole program, trace included. With --before PROGRAM an earlier build's program
// runs the same command beside them.
#include "../common/BenchSupport.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <string>
#include <vector>

namespace tarvelin::bench {

namespace {

constexpr const char* kDestination = kThirtyNodeDestination;

int usageError(const char* self)
{
    std::fprintf(stderr,
                 "usage: %s [--runs N] [--before PROGRAM]\n"
                 "       %s --in-lab COMMAND [ARGS...]   (runs a command on the emulated route)\n",
                 self, self);
    return 2;
}

}  // namespace

int runDriver(int argc, char** argv)
{
    int runs = 3;
    std::string before;
    std::vector<char*> rest = {argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--before") == 0 && i + 1 < argc)
            before = argv[++i];
        else
            rest.push_back(argv[i]);
    }
    if (!parseIntOptions(int(rest.size()), rest.data(), {{"--runs", &runs}}))
        return usageError(argv[0]);
    if (const int done = enterLabForDriver(argc, argv, thirtyNodeRoute("report.netlab.test")); done >= 0)
        return done;

    // The route is 30 hops long: the settings reach that far (20 by default).
    char settings[] = "/tmp/report_bench_XXXXXX";
    const int fd = mkstemp(settings);
    if (fd < 0 || write(fd, "[Options]\nMaxHops=30\n", 21) != 21)
        return 1;
    close(fd);
    const std::vector<std::string> tarvelin = {TARVELIN_PROGRAM, "--report", kDestination, "--count", "10",
                                               "--interval", "1", "--settings", settings};
    const std::vector<std::string> mtr = {"mtr", "--report", "-c", "10", "-i", "1", "-n", kDestination};
    std::printf("\nReport mode, 10 rounds 1 s apart on a 30-node route: %d runs, interleaved; medians\n", runs);
    std::vector<double> ours, theirs, earlier;
    for (int run = 0; run < runs; ++run) {
        const ChildResult t = runChild(tarvelin);
        if (!t.ok)
            failed("tarvelin --report", t);
        ours.push_back(t.wallMs);
        const ChildResult m = runChild(mtr);
        if (!m.ok)
            failed("mtr --report", m);
        theirs.push_back(m.wallMs);
        std::printf("  run %d: tarvelin %.0f ms, mtr %.0f ms", run + 1, t.wallMs, m.wallMs);
        if (!before.empty()) {
            std::vector<std::string> old = tarvelin;
            old[0] = before;
            const ChildResult b = runChild(old);
            if (!b.ok)
                failed("the earlier build's --report", b);
            earlier.push_back(b.wallMs);
            std::printf(", before %.0f ms", b.wallMs);
        }
        std::printf("\n");
    }
    unlink(settings);
    const double wall = median(ours);
    const double reference = median(theirs);
    std::printf("  spread: tarvelin %.0f%%, mtr %.0f%%\n\n", spread(ours) * 100, spread(theirs) * 100);
    addTableRow({"Report --count 10 --interval 1, 30 nodes", format("%.0f ms", wall), format("mtr %.0f ms", reference),
                 format("%.2fx", wall / reference), "<= 1.00x mtr", wall <= reference});
    if (!earlier.empty())
        addTableRow({"  the same, the earlier build", format("%.0f ms", median(earlier)), format("mtr %.0f ms", reference),
                     format("%.2fx", median(earlier) / reference), "for comparison", false, false});
    return 0;
}

}  // namespace tarvelin::bench

int main(int argc, char** argv)
{
    return tarvelin::bench::runDriver(argc, argv);
}
