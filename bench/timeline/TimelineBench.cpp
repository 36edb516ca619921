// Timeline benchmark: what the history and the timeline window cost beside polling.
//
//  - History memory: 30 rows fed an hour of echoes at the Link Test's pace on 1 ms hosts (the
//    table is fed directly, an echo every kRowEchoMs a row): bytes a row, against the budget.
//  - The whole program polling the 30 nodes of an emulated route, each row holding an hour of
//    history, with the timeline open on the whole route over the last hour and without it: CPU
//    per poll visit (the timeline's against the one without), peak RSS against a bare Qt window.
//  - A timeline frame for 30 rows of an hour (the data rebuilt and the chart painted), with the
//    painted chart of the program and with Qt Charts drawing the same data (one line and one
//    loss series a lane), each in a process of its own for its RSS.
//
// Every subject runs as a child process inside the route's namespace; ratios within a run, then
// the median over the runs.
#include "../common/BenchSupport.h"
#include "../common/GuiSupport.h"

#include "shared/Options.h"
#include "app/ui/TimelineChart.h"
#include "app/ui/TimelineWindow.h"
#include "results/PollStatistics.h"
#include "results/ResultsTable.h"
#include "results/Timeline.h"

#include <QImage>
#include <QPainter>

#ifdef TARVELIN_BENCH_QTCHARTS
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>
#endif

namespace tarvelin::bench {

namespace {

constexpr int kRouteNodes = 30;
constexpr const char* kDestination = "203.0.113.30";
constexpr double kNodeDelayMs = 1.0;
// The Link Test's pace on 1 ms hosts: a visit every 1.47 ms (poll_bench: 3000 visits in about
// 4.4 s), so each of 30 rows gets an echo every 44 ms.
constexpr int64_t kRowEchoMs = 44;
constexpr int64_t kHourMs = 3'600'000;
constexpr int kFrames = 20;
constexpr size_t kHistoryBudgetBytes = 128 * 1024;

std::string routerAddress(int hop) { return "192.0.2." + std::to_string(hop); }
std::string nodeAddress(int row) { return row + 1 < kRouteNodes ? routerAddress(row + 1) : std::string(kDestination); }

netlab::Scenario routeScenario()
{
    netlab::Route route;
    route.destination = netlab::host(kDestination, "", kNodeDelayMs);
    for (int hop = 1; hop < kRouteNodes; ++hop)
        route.hops.push_back(netlab::router(routerAddress(hop), "", kNodeDelayMs));
    netlab::Scenario scenario;
    scenario.routes.push_back(route);
    return scenario;
}

// An hour of echoes ending now, into one row: 1 to 3 ms, every 97th lost, a spike now and then.
void feedHour(ResultRow& row, int index, int64_t endMs)
{
    for (int64_t t = endMs - kHourMs, i = 0; t < endMs; t += kRowEchoMs, ++i) {
        const bool answered = (i + index) % 97 != 0;
        const uint32_t ms = (i + index) % 1500 == 0 ? 80u : 1u + uint32_t((i * 7 + index) % 3);
        PollVisit v = applyEcho(row.counts, answered, answered ? ms : 0);
        v.timeMs = t;
        applyVisit(row, v);
    }
}

// 30 hop rows of the route, each with an hour of history.
std::vector<ResultRow> hourRows()
{
    std::vector<ResultRow> rows;
    const int64_t now = wallClockMs();
    for (int r = 0; r < kRouteNodes; ++r) {
        ResultRow row = makeHopRow("", *IpAddress::parse(nodeAddress(r)), uint16_t(r + 1), 1);
        feedHour(row, r, now);
        rows.push_back(std::move(row));
    }
    return rows;
}

// ---- Children ----

// History alone: 30 rows, an hour each; the bytes every row's history holds.
int childHistory()
{
    const long before = usage(RUSAGE_SELF).ru_maxrss;
    const auto start = Clock::now();
    const std::vector<ResultRow> rows = hourRows();
    const double feedMs = msSince(start);
    size_t bytes = 0, most = 0;
    uint64_t echoes = 0;
    for (const ResultRow& row : rows) {
        bytes += row.history->memoryBytes();
        most = std::max(most, row.history->memoryBytes());
        echoes += row.history->recorded();
    }
    std::printf("bytes_per_row=%zu\nmost_bytes=%zu\nechoes=%llu\nfeed_ms=%.0f\nrss_growth_kb=%ld\n", bytes / rows.size(),
                most, static_cast<unsigned long long>(echoes), feedMs, usage(RUSAGE_SELF).ru_maxrss - before);
    return 0;
}

// The whole program: 30 rows with an hour of history each, polled for visitsPerRow visits a
// row, with the timeline open (whole route, last hour) or not.
int childPoll(uint32_t visitsPerRow, bool timeline)
{
    const auto app = makeApplication("timeline_bench_window");
    MainWindowUnderTest window;
    window->options().set(OptionId::PingPause, 0);
    window->options().set(OptionId::MaxTimeout, 1500);
    window->options().set(OptionId::PingBuff, 56);
    window->resize(kWindowWidth, kWindowHeight);
    window->show();
    window->results().assign(hourRows());
    window->refreshNow();
    TimelineWindow* shown = nullptr;
    if (timeline) {
        window->runCommand(cmd::kTimeline);  // no row selected: the whole route
        shown = window->timelineWindow();
        if (!shown)
            return 1;
        shown->setRange(TimelineWindow::Range::LastHour);
    }
    serveUntil([] { return false; }, 300);

    const uint32_t start = sentCount(*window, kRouteNodes - 1);
    const rusage before = usage(RUSAGE_SELF);
    const auto t0 = Clock::now();
    window->runCommand(cmd::kPoll);
    const bool done = serveUntil([&] { return sentCount(*window, kRouteNodes - 1) >= start + visitsPerRow; },
                                 10 * 60 * 1000);
    window->runCommand(cmd::kPoll);
    const double wallMs = msSince(t0);
    const rusage after = usage(RUSAGE_SELF);
    uint64_t visits = 0;
    for (int row = 0; row < kRouteNodes; ++row)
        visits += window->results().row(size_t(row))->history->recorded();
    visits -= uint64_t(kRouteNodes) * uint64_t((kHourMs + kRowEchoMs - 1) / kRowEchoMs);

    std::vector<double> frames;
    if (shown) {
        // A frame: the data rebuilt from 30 histories and the chart painted.
        for (int i = 0; i < kFrames; ++i) {
            const auto f0 = Clock::now();
            shown->refresh();
            const QImage image = shown->chart()->render(shown->chart()->size());
            frames.push_back(msSince(f0));
        }
    }
    std::printf("visits=%llu\ncpu_us=%.0f\nwall_ms=%.0f\nmaxrss_kb=%ld\nframe_ms=%.2f\n",
                static_cast<unsigned long long>(visits), cpuMicros(after) - cpuMicros(before), wallMs,
                after.ru_maxrss, frames.empty() ? 0.0 : median(frames));
    window.reset();
    return done ? 0 : 1;
}

// The same hour of 30 rows drawn by the painted chart or by Qt Charts: frame time and RSS.
int childChart(const std::string& kind)
{
    const auto app = makeApplication("timeline_bench_chart");
    const std::vector<ResultRow> rows = hourRows();
    const QSize size(800, 420);
    const int64_t now = wallClockMs();
    const size_t buckets = size_t(size.width() - 160) / 2;  // as the painted chart takes them
    std::vector<double> frames;
    if (kind == "painted") {
        TimelineChart chart;
        chart.resize(size);
        chart.show();
        serveUntil([] { return false; }, 200);
        std::vector<double> builds;
        for (int i = 0; i < kFrames; ++i) {
            const auto f0 = Clock::now();
            chart.setData(buildTimeline(rows, now - kHourMs, now, chart.wantedBuckets()));
            builds.push_back(msSince(f0));
            const QImage image = chart.render(size);
            frames.push_back(msSince(f0));
        }
        std::printf("build_ms=%.2f\n", median(builds));
    }
#ifdef TARVELIN_BENCH_QTCHARTS
    else if (kind == "qtcharts") {
        QChart* chart = new QChart;  // owned by the view
        chart->legend()->hide();
        auto* x = new QValueAxis;
        auto* y = new QValueAxis;
        chart->addAxis(x, Qt::AlignBottom);
        chart->addAxis(y, Qt::AlignLeft);
        std::vector<QLineSeries*> lines;
        std::vector<QScatterSeries*> losses;
        for (int r = 0; r < kRouteNodes; ++r) {
            auto* line = new QLineSeries;
            auto* loss = new QScatterSeries;
            loss->setMarkerSize(4);
            loss->setColor(Qt::red);
            for (QXYSeries* s : std::initializer_list<QXYSeries*>{line, loss}) {
                chart->addSeries(s);
                s->attachAxis(x);
                s->attachAxis(y);
            }
            lines.push_back(line);
            losses.push_back(loss);
        }
        QChartView view(chart);
        view.resize(size);
        view.show();
        serveUntil([] { return false; }, 200);
        for (int i = 0; i < kFrames; ++i) {
            const auto f0 = Clock::now();
            const TimelineData data = buildTimeline(rows, now - kHourMs, now, buckets);
            // Lanes one above the other: each lane's times offset by its place.
            const double lane = std::max<double>(data.maxMs, 1);
            for (size_t l = 0; l < data.lanes.size(); ++l) {
                QList<QPointF> points, lost;
                const double base = double(kRouteNodes - 1 - int(l)) * lane;
                for (const HistorySummary& b : data.lanes[l].buckets) {
                    const double t = double(b.startMs - data.fromMs) / 1000.0;
                    if (auto a = b.averageMs())
                        points.append(QPointF(t, base + *a));
                    if (b.lost > 0)
                        lost.append(QPointF(t, base));
                }
                lines[l]->replace(points);
                losses[l]->replace(lost);
            }
            x->setRange(0, double(kHourMs) / 1000.0);
            y->setRange(0, lane * kRouteNodes);
            QImage image(size, QImage::Format_ARGB32_Premultiplied);
            QPainter p(&image);
            view.render(&p);
            p.end();
            frames.push_back(msSince(f0));
        }
    }
#endif
    else {
        return 3;  // not built with Qt Charts
    }
    std::printf("frame_ms=%.2f\nmaxrss_kb=%ld\n", median(frames), usage(RUSAGE_SELF).ru_maxrss);
    return 0;
}

// ---- Driver ----

double mib(double kb) { return kb / 1024.0; }

void measure(int runs, uint32_t visitsPerRow)
{
    std::printf("\nTimeline: 30 rows with an hour of history (an echo every %lld ms a row), polled on the "
                "emulated route (%.0f ms a node) for %u visits a row with the timeline open and without; "
                "%d frames; %d runs, medians\n",
                static_cast<long long>(kRowEchoMs), kNodeDelayMs, visitsPerRow, kFrames, runs);
    const std::string visits = std::to_string(visitsPerRow);
    std::vector<double> bytesPerRow, mostBytes, cpuRatio, rssRatio, frameMs, paintedMs, chartsMs, paintedRss,
        chartsRss, withCpu, withoutCpu, withRss, bareRss;
    bool haveCharts = true;
    for (int run = 0; run < runs; ++run) {
        const ChildResult history = runSelf({"--child-history"});
        const ChildResult bare = runSelf({"--child-bare"});
        const ChildResult without = runSelf({"--child-poll", visits});
        const ChildResult with = runSelf({"--child-poll-timeline", visits});
        const ChildResult painted = runSelf({"--child-chart", "painted"});
        const ChildResult charts = runSelf({"--child-chart", "qtcharts"});
        for (const auto& [name, c] : {std::pair<const char*, const ChildResult*>{"history", &history},
                                      {"bare window", &bare}, {"polling", &without},
                                      {"polling with the timeline", &with}, {"painted chart", &painted}})
            if (!c->ok)
                failed(name, *c);
        haveCharts = haveCharts && charts.ok;

        const auto h = keyValues(history.output), b = keyValues(bare.output), wo = keyValues(without.output),
                   wi = keyValues(with.output), pa = keyValues(painted.output), ch = keyValues(charts.output);
        bytesPerRow.push_back(numberOf(h, "bytes_per_row"));
        mostBytes.push_back(numberOf(h, "most_bytes"));
        withoutCpu.push_back(numberOf(wo, "cpu_us") / numberOf(wo, "visits"));
        withCpu.push_back(numberOf(wi, "cpu_us") / numberOf(wi, "visits"));
        cpuRatio.push_back(withCpu.back() / withoutCpu.back());
        bareRss.push_back(numberOf(b, "maxrss_kb"));
        withRss.push_back(numberOf(wi, "maxrss_kb"));
        rssRatio.push_back(withRss.back() / bareRss.back());
        frameMs.push_back(numberOf(wi, "frame_ms"));
        paintedMs.push_back(numberOf(pa, "frame_ms"));
        paintedRss.push_back(numberOf(pa, "maxrss_kb"));
        if (charts.ok) {
            chartsMs.push_back(numberOf(ch, "frame_ms"));
            chartsRss.push_back(numberOf(ch, "maxrss_kb"));
        }
        std::printf("  run %d: history %.1f KiB a row (%.0f echoes in %.0f ms); visit %.1f us without the timeline, "
                    "%.1f us with it (%.2fx); RSS %.1f MiB with it, bare %.1f MiB (%.2fx); frame %.2f ms; painted "
                    "%.2f ms %.1f MiB, Qt Charts %s\n",
                    run + 1, bytesPerRow.back() / 1024, numberOf(h, "echoes"), numberOf(h, "feed_ms"),
                    withoutCpu.back(), withCpu.back(), cpuRatio.back(), mib(withRss.back()), mib(bareRss.back()),
                    rssRatio.back(), frameMs.back(), paintedMs.back(), mib(paintedRss.back()),
                    charts.ok ? format("%.2f ms", chartsMs.back()).c_str() : "not built");
        if (charts.ok)
            std::printf("          Qt Charts %.1f MiB\n", mib(chartsRss.back()));
    }
    std::printf("\n");
    addTableRow({"History of one row, an hour at the Link Test's pace", format("%.1f KiB", median(bytesPerRow) / 1024),
                 format("budget %.0f KiB", kHistoryBudgetBytes / 1024.0), format("%.2fx budget", median(mostBytes) / kHistoryBudgetBytes),
                 "<= 1x budget", median(mostBytes) <= double(kHistoryBudgetBytes)});
    addTableRow({"Peak RSS polling 30 rows (an hour each), timeline open", format("%.1f MiB", mib(median(withRss))),
                 "bare Qt window " + format("%.1f MiB", mib(median(bareRss))), format("%.2fx bare", median(rssRatio)),
                 "<= 1.6x bare", median(rssRatio) <= 1.6});
    addTableRow({"CPU per poll visit, timeline open", format("%.1f us", median(withCpu)),
                 "without it " + format("%.1f us", median(withoutCpu)), format("%.2fx", median(cpuRatio)), "<= 1.2x",
                 median(cpuRatio) <= 1.2});
    addTableRow({"Timeline frame, 30 rows of an hour (rebuild + paint)", format("%.2f ms", median(frameMs)), "-", "-",
                 "<= 10 ms", median(frameMs) <= 10});
    if (!chartsMs.empty()) {
        addTableRow({"Chart frame, painted", format("%.2f ms", median(paintedMs)),
                     "Qt Charts " + format("%.2f ms", median(chartsMs)), format("%.2fx Qt Charts", median(paintedMs) / median(chartsMs)),
                     "< 1x", median(paintedMs) < median(chartsMs)});
        addTableRow({"Chart process RSS, painted", format("%.1f MiB", mib(median(paintedRss))),
                     "Qt Charts " + format("%.1f MiB", mib(median(chartsRss))),
                     format("%.2fx Qt Charts", median(paintedRss) / median(chartsRss)), "< 1x",
                     median(paintedRss) < median(chartsRss)});
    }
}

int runDriver(int argc, char** argv)
{
    int runs = 3, visitsPerRow = 100;
    if (!parseIntOptions(argc, argv, {{"--runs", &runs}, {"--visits", &visitsPerRow}})) {
        std::fprintf(stderr, "usage: %s [--runs N] [--visits PER_ROW]\n", argv[0]);
        return 2;
    }
    if (const int done = enterLabForDriver(argc, argv, routeScenario()); done >= 0)
        return done;
    measure(runs, uint32_t(visitsPerRow));
    return 0;
}

}  // namespace

}  // namespace tarvelin::bench

int main(int argc, char** argv)
{
    using namespace tarvelin::bench;
    if (argc == 2 && std::strcmp(argv[1], "--child-bare") == 0)
        return runBareWindow("timeline_bench_bare");
    if (argc == 2 && std::strcmp(argv[1], "--child-history") == 0)
        return childHistory();
    if (argc == 3 && std::strcmp(argv[1], "--child-poll") == 0)
        return childPoll(uint32_t(std::atoi(argv[2])), false);
    if (argc == 3 && std::strcmp(argv[1], "--child-poll-timeline") == 0)
        return childPoll(uint32_t(std::atoi(argv[2])), true);
    if (argc == 3 && std::strcmp(argv[1], "--child-chart") == 0)
        return childChart(argv[2]);
    return runDriver(argc, argv);
}
