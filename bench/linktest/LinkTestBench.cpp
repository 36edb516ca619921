// Link Test benchmark: the wall time of the basic test (the Ping, thirty echoes of polling, the
// verdict) on a 20 ms emulated route, in the real main window offscreen, held against thirty
// round trips of that route.
//
// Each run is a child process inside the route's namespace (this program again, --child), so
// every run starts from a fresh window; the time is taken inside it, from the Link Test command
// to the test's end. Medians over several runs.
#include "../common/BenchSupport.h"
#include "../common/GuiSupport.h"

#include "shared/Options.h"
#include "app/ui/LinkTestUi.h"

#include <QComboBox>

#include <atomic>

namespace tarvelin::bench {

namespace {

constexpr const char* kServer = "game.linktest.netlab.test";
constexpr double kRoundTripMs = 20;
constexpr int kEchoes = 30;  // the basic test's count

netlab::Scenario scenario()
{
    netlab::Scenario s;
    s.routes.push_back({netlab::host("203.0.113.20", kServer, kRoundTripMs),
                        {netlab::router("192.0.2.1", "gw.linktest.netlab.test", 1)}});
    return s;
}

// One basic test in Advanced mode: a satisfactory grade ends it at the verdict, without a box.
int child()
{
    const auto app = makeApplication("linktest_bench");
    std::atomic<int> boxes{0};
    MainWindowUnderTest window([&](WindowSetup& setup) {
        setup.desktop.messageBox = [&](const std::string&, const std::string&, LinkTestDialogs::Box) {
            ++boxes;
            return false;  // never the extended diagnostics
        };
    });
    window->resize(kWindowWidth, kWindowHeight);
    window->show();
    window->hostBox()->setEditText(QString::fromLatin1(kServer));
    serveUntil([] { return false; }, 300);  // shown and painted, start-up work done

    // Where the time goes, looked at every 5 ms: the Ping's row, the first and the thirtieth
    // echo of polling.
    double rowMs = -1, firstMs = -1, lastMs = -1;
    const auto start = Clock::now();
    window->runCommand(cmd::kLinkTest);
    const bool ended = serveUntil(
        [&] {
            if (rowMs < 0 && window->rowCount() > 0)
                rowMs = msSince(start);
            if (rowMs >= 0) {
                const uint32_t n = sentCount(*window, 0);
                if (firstMs < 0 && n >= 1)
                    firstMs = msSince(start);
                if (lastMs < 0 && n >= uint32_t(kEchoes))
                    lastMs = msSince(start);
            }
            return !window->engine().linkTestRunning();
        },
        60000);
    const double wallMs = msSince(start);
    const std::string verdict = window->statusText();
    const uint32_t sent = window->rowCount() > 0 ? sentCount(*window, 0) : 0;
    std::printf("wall_ms=%.2f\nsent=%u\nboxes=%d\nverdict=%s\nrow_ms=%.0f\nfirst_ms=%.0f\nlast_ms=%.0f\n", wallMs, sent,
                boxes.load(), verdict.c_str(), rowMs, firstMs, lastMs);
    window.reset();
    return ended && sent >= uint32_t(kEchoes) ? 0 : 1;
}

int usageError(const char* self)
{
    std::fprintf(stderr,
                 "usage: %s [--runs N]\n"
                 "       %s --in-lab COMMAND [ARGS...]   (runs a command on the emulated route)\n",
                 self, self);
    return 2;
}

int runDriver(int argc, char** argv)
{
    int runs = 5;
    if (!parseIntOptions(argc, argv, {{"--runs", &runs}}))
        return usageError(argv[0]);
    if (const int done = enterLabForDriver(argc, argv, scenario()); done >= 0)
        return done;

    std::printf("\nLink Test, basic test on a %.0f ms route (Advanced mode, no box): %d runs; medians\n",
                kRoundTripMs, runs);
    std::vector<double> walls;
    std::string verdict;
    for (int run = 0; run < runs; ++run) {
        const ChildResult c = runSelf({"--child"});
        if (!c.ok)
            failed("the Link Test", c);
        const auto values = keyValues(c.output);
        walls.push_back(numberOf(values, "wall_ms"));
        verdict = values.count("verdict") ? values.at("verdict") : "";
        std::printf("  run %d: %.1f ms, %s echoes, \"%s\"; Ping's row at %.0f ms, first echo %.0f, "
                    "thirtieth %.0f\n",
                    run + 1, walls.back(), values.count("sent") ? values.at("sent").c_str() : "?", verdict.c_str(),
                    numberOf(values, "row_ms"), numberOf(values, "first_ms"), numberOf(values, "last_ms"));
    }
    const double design = kEchoes * kRoundTripMs;
    const double limit = design * 1.1 + 30;
    const double wall = median(walls);
    std::printf("  30 round trips: %.0f ms; limit %.0f ms\n\n", design, limit);
    addTableRow({"Link Test basic test, 20 ms route", format("%.0f ms", wall), format("30 RTT %.0f ms", design),
                 format("%+.1f%%", (wall / design - 1) * 100), format("<= %.0f ms", limit), wall <= limit});
    return 0;
}

}  // namespace

}  // namespace tarvelin::bench

int main(int argc, char** argv)
{
    using namespace tarvelin::bench;
    if (argc == 2 && std::strcmp(argv[1], "--child") == 0)
        return child();
    return runDriver(argc, argv);
}
