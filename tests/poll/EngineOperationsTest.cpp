// The engine's operations without any window, over the emulated route: a trace as a stream of
// hop events, a poll of N rounds that ends by itself, and a Link Test stopped while it runs or
// while it waits for the user's answer.
#include "engine/Engine.h"

#include "engine/LinkTestRun.h"
#include "netlab/NetLab.h"
#include "netlab/NetLabTest.h"
#include "results/CellText.h"
#include "results/Columns.h"
#include "shared/CancelSignal.h"
#include "shared/StatusCodes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tarvelin {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Every event the engine raised, in the order the listener heard them.
class EventLog final : public EngineListener {
public:
    void onEngineEvent(const EngineEvent& event) override
    {
        const std::lock_guard lock(m_mutex);
        m_events.push_back(event);
    }
    std::vector<EngineEvent> events()
    {
        const std::lock_guard lock(m_mutex);
        return m_events;
    }
    // The events of one operation (rows events belong to none and are left out).
    std::vector<EngineEvent> of(OperationId op)
    {
        std::vector<EngineEvent> mine;
        for (const EngineEvent& e : events())
            if (std::visit([&](const auto& x) { return opOf(x) == op; }, e))
                mine.push_back(e);
        return mine;
    }
    // The status messages of one operation, in order.
    std::vector<Message> statuses(OperationId op)
    {
        std::vector<Message> said;
        for (const EngineEvent& e : of(op))
            if (const auto* s = std::get_if<StatusEvent>(&e))
                said.push_back(s->message);
        return said;
    }

private:
    static OperationId opOf(const RowsEvent&) { return 0; }
    template <class E>
    static OperationId opOf(const E& e)
    {
        return e.op;
    }

    std::mutex m_mutex;
    std::vector<EngineEvent> m_events;
};

// An engine with a log of its events, taken off again before the engine goes.
class LoggedEngine {
public:
    LoggedEngine() { engine.addListener(log); }
    ~LoggedEngine()
    {
        engine.shutdown();
        engine.removeListener(log);
    }
    Engine engine;
    EventLog log;
};

bool waitFor(const std::function<bool()>& condition, std::chrono::seconds bound = 30s)
{
    const auto deadline = Clock::now() + bound;
    while (!condition()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

ProbeSettings quickSettings()
{
    ProbeSettings s;
    s.timeoutMs = 500;
    s.attempts = 1;
    s.pauseMs = 0;
    s.reverseLookups = true;
    return s;
}

class EngineOperations : public netlab::LabTest {};

// The trace comes as it is found: one hop event per hop in route order, each after its row,
// between the trace's start and its end, which is the last event of it and carries the outcome.
TEST_F(EngineOperations, TraceIsAStreamOfHopsEndingInItsOutcome)
{
    const char* const routers[] = {"192.0.2.201", "198.51.100.202", "198.51.100.203"};
    netlab::Scenario s;
    s.routes.push_back({netlab::host("203.0.113.204", "end.netlab.test", 3),
                        {netlab::router(routers[0], "gw.netlab.test", 1), netlab::router(routers[1], "", 2),
                         netlab::router(routers[2], "core.netlab.test", 2)}});
    netlab::lab().setScenario(s);

    LoggedEngine e;
    const OperationId op = e.engine.trace("end.netlab.test", quickSettings());
    ASSERT_NE(op, 0u);
    ASSERT_TRUE(e.engine.wait(op, 30s));
    EXPECT_FALSE(e.engine.traceRunning());

    const std::vector<EngineEvent> events = e.log.of(op);
    ASSERT_GE(events.size(), 2u);
    const auto* started = std::get_if<StartedEvent>(&events.front());
    ASSERT_NE(started, nullptr);
    EXPECT_EQ(started->kind, OperationKind::Trace);
    EXPECT_EQ(started->parent, 0u);
    const auto* ended = std::get_if<EndedEvent>(&events.back());
    ASSERT_NE(ended, nullptr) << "the end is the trace's last event";
    EXPECT_EQ(ended->kind, OperationKind::Trace);
    EXPECT_EQ(ended->outcome, 0u);

    std::vector<HopReport> hops;
    for (const EngineEvent& event : events)
        if (const auto* hop = std::get_if<HopEvent>(&event))
            hops.push_back(hop->hop);
    const std::vector<std::string> expected = {routers[0], routers[1], routers[2], "203.0.113.204"};
    ASSERT_EQ(hops.size(), expected.size());
    for (size_t i = 0; i < hops.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(hops[i].hopNumber, i + 1);
        EXPECT_EQ(hops[i].address.text(), expected[i]);
    }
    EXPECT_EQ(hops[0].hostName, "gw.netlab.test");
    EXPECT_EQ(hops[1].hostName, "") << "a router without a name";
    EXPECT_EQ(hops[3].status, 0u) << "the destination's echo reply";

    // Each hop's row was appended before its hop event was told.
    size_t appended = 0;
    size_t told = 0;
    for (const EngineEvent& event : e.log.events()) {
        if (const auto* rows = std::get_if<RowsEvent>(&event); rows && rows->change.kind == TableChange::Kind::Appended)
            ++appended;
        if (const auto* hop = std::get_if<HopEvent>(&event); hop && hop->op == op) {
            EXPECT_EQ(appended, ++told) << "hop " << hop->hop.hopNumber;
        }
    }
    const std::vector<ResultRow> rows = e.engine.results().rows();
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].address.text(), expected[i]) << i;

    const std::vector<Message> said = e.log.statuses(op);
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[0].id, MessageId::TraceRunning);
    EXPECT_EQ(said[1].id, MessageId::TraceSuccessful);
}

// A poll of N rounds sends exactly N echoes to every row that can be polled, one a row per round
// in list order, passes over a silent hop, and ends on its own with outcome 0.
// Every poll probe that landed is told as it lands, with what a recording needs of it: the row,
// the hop, the address, when it went out and its round trip, or nothing for a lost one.
TEST_F(EngineOperations, PollTellsEveryProbeThatLandedWithItsRoundTripOrItsLoss)
{
    const char* const steady = "203.0.113.221";
    const char* const lossy = "203.0.113.222";
    netlab::Scenario s;
    s.routes.push_back({netlab::host(steady, "", 3), {}});
    s.routes.push_back({netlab::host(lossy, "", 3, netlab::Loss::of({2, 4})), {}});
    netlab::lab().setScenario(s);

    LoggedEngine e;
    e.engine.results().assign({makeHopRow("", *IpAddress::parse(steady), 4, 3),
                               makeHopRow("", IpAddress::fromV4(0), 5, 0),
                               makePingRow("", *IpAddress::parse(lossy), 3)});
    PollRequest request;
    request.settings = quickSettings();
    request.settings.timeoutMs = 300;
    request.rounds = 4;
    const int64_t before = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::system_clock::now().time_since_epoch()).count();
    const OperationId op = e.engine.poll(request);
    ASSERT_TRUE(e.engine.wait(op, 60s));

    std::vector<ProbeEvent> probes;
    for (const EngineEvent& event : e.log.of(op))
        if (const auto* p = std::get_if<ProbeEvent>(&event))
            probes.push_back(*p);
    ASSERT_EQ(probes.size(), 8u) << "one a polled row a round; the silent hop is never probed";
    int64_t last = before;
    for (size_t i = 0; i < probes.size(); ++i) {
        SCOPED_TRACE(i);
        const ProbeEvent& p = probes[i];
        const bool first = i % 2 == 0;
        EXPECT_EQ(p.op, op);
        EXPECT_EQ(p.row, first ? 0u : 2u);
        EXPECT_EQ(p.hop, first ? 4u : 0u);
        EXPECT_EQ(p.address.text(), first ? steady : lossy);
        EXPECT_EQ(p.probe, ProbeKind{});
        EXPECT_GE(p.sentMs, last);
        last = p.sentMs;
        const int round = int(i / 2) + 1;
        if (!first && (round == 2 || round == 4)) {
            EXPECT_FALSE(p.roundTripMicros) << "lost";
        } else {
            ASSERT_TRUE(p.roundTripMicros);
            EXPECT_GE(*p.roundTripMicros, 3000u);
            EXPECT_LT(*p.roundTripMicros, 300000u);
        }
    }
}

TEST_F(EngineOperations, PollOfNRoundsEndsByItselfAfterNEchoesPerRowInterleaved)
{
    const char* const hosts[] = {"203.0.113.211", "203.0.113.212", "203.0.113.213"};
    netlab::Scenario s;
    for (const char* h : hosts)
        s.routes.push_back({netlab::host(h, "", 2), {}});
    netlab::lab().setScenario(s);

    LoggedEngine e;
    const IpAddress silent = IpAddress::fromV4(0);
    e.engine.results().assign({makePingRow("", *IpAddress::parse(hosts[0]), 2),
                               makeHopRow("", silent, 2, 0),
                               makePingRow("", *IpAddress::parse(hosts[1]), 2),
                               makePingRow("", *IpAddress::parse(hosts[2]), 2)});
    constexpr int kRounds = 5;
    PollRequest request;
    request.settings = quickSettings();
    request.rounds = kRounds;
    request.roundInterval = 150ms;
    const auto start = Clock::now();
    const OperationId op = e.engine.poll(request);
    ASSERT_NE(op, 0u);
    ASSERT_TRUE(e.engine.wait(op, 60s)) << "the poll did not end by itself";
    const auto elapsed = Clock::now() - start;
    EXPECT_FALSE(e.engine.pollRunning());
    // A round starts an interval after the one before it.
    EXPECT_GE(elapsed, (kRounds - 1) * request.roundInterval);

    const std::vector<ResultRow> rows = e.engine.results().rows();
    for (size_t row : {0u, 2u, 3u}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(rows[row].counts.sent, uint32_t(kRounds));
        EXPECT_EQ(rows[row].counts.received, uint32_t(kRounds));
    }
    EXPECT_FALSE(rows[1].polled) << "a silent hop is never polled";
    for (const char* h : hosts)
        EXPECT_EQ(netlab::lab().requestsAt(h), uint32_t(kRounds)) << h;

    // One echo a row per round, in list order: hosts 0, 1, 2, then again.
    const std::vector<Message> said = e.log.statuses(op);
    ASSERT_EQ(said.size(), size_t(kRounds * 3));
    for (size_t i = 0; i < said.size(); ++i) {
        EXPECT_EQ(said[i].id, MessageId::PollPinging) << i;
        ASSERT_EQ(said[i].args.size(), 1u);
        EXPECT_EQ(said[i].args[0], std::string(hosts[i % 3]) + " ") << i;
    }
    // The rounds are told as progress, and the end is the last event with outcome 0.
    std::vector<int> progress;
    for (const EngineEvent& event : e.log.of(op))
        if (const auto* p = std::get_if<ProgressEvent>(&event)) {
            EXPECT_EQ(p->maximum, kRounds);
            progress.push_back(p->position);
        }
    EXPECT_EQ(progress, (std::vector<int>{1, 2, 3, 4, 5}));
    const std::vector<EngineEvent> events = e.log.of(op);
    const auto* ended = std::get_if<EndedEvent>(&events.back());
    ASSERT_NE(ended, nullptr);
    EXPECT_EQ(ended->kind, OperationKind::Poll);
    EXPECT_EQ(ended->outcome, 0u);
}

// The user's side of a Link Test, answering yes; the verdict may be told to wait for a stop.
class Answers final : public LinkTestAnswers {
public:
    void cannotStart(const LinkTestFailure&, const CancelSignal&) override { ++failures; }
    bool verdict(const LinkTestVerdict& v, const CancelSignal& giveUp) override
    {
        rating = v.rating;
        asked = true;
        if (waitInVerdict) {
            // The user takes their time: only the stop ends the wait.
            giveUp.waitFor(60s);
            gaveUp = giveUp.fired();
        }
        return true;
    }
    void results(const LinkTestResults&, const CancelSignal&) override { ++resultsShown; }

    bool waitInVerdict = false;
    std::atomic<bool> asked{false};
    std::atomic<bool> gaveUp{false};
    std::atomic<int> rating{-1};
    std::atomic<int> failures{0};
    std::atomic<int> resultsShown{0};
};

struct StopCase {
    const char* label;
    bool inVerdict;  // else in the basic test's poll
};

class CancelledLinkTest : public EngineOperations, public ::testing::WithParamInterface<StopCase> {};

// Stopped, the Link Test ends at once with "Link Test stopped" as its last word and the cancel
// as its outcome; every operation it ran ended too, and no echo goes out after it.
TEST_P(CancelledLinkTest, EndsAtOnceWithItsChildrenAndSaysSo)
{
    constexpr const char* kServer = "203.0.113.221";
    netlab::Scenario s;
    // Slow enough for a poor grade, so that the verdict asks for more.
    s.routes.push_back({netlab::host(kServer, "slow.netlab.test", 370), {netlab::router("192.0.2.220", "", 1)}});
    netlab::lab().setScenario(s);

    LoggedEngine e;
    Answers answers;
    answers.waitInVerdict = GetParam().inVerdict;
    LinkTestRequest request;
    request.host = "slow.netlab.test";
    const OperationId op = e.engine.linkTest(request, answers);
    ASSERT_NE(op, 0u);
    EXPECT_EQ(e.engine.linkTest(request, answers), 0u) << "one Link Test at a time";
    if (GetParam().inVerdict)
        ASSERT_TRUE(waitFor([&] { return answers.asked.load(); }, 60s));
    else
        ASSERT_TRUE(waitFor([&] { return netlab::lab().requestsAt(kServer) >= 3; }));

    const auto start = Clock::now();
    e.engine.stop(op);
    ASSERT_TRUE(e.engine.wait(op, 10s));
    EXPECT_LT(Clock::now() - start, 2s);
    EXPECT_FALSE(e.engine.linkTestRunning());
    EXPECT_FALSE(e.engine.pollRunning());
    EXPECT_EQ(answers.gaveUp.load(), GetParam().inVerdict);
    if (GetParam().inVerdict) {
        EXPECT_EQ(answers.rating.load(), 3) << "below average";
    } else {
        EXPECT_FALSE(answers.asked.load());
    }
    EXPECT_EQ(answers.resultsShown.load(), 0);
    EXPECT_EQ(answers.failures.load(), 0);

    // The Link Test's own events: started first, "Link Test stopped" its last word, its end last.
    const std::vector<EngineEvent> events = e.log.of(op);
    ASSERT_NE(std::get_if<StartedEvent>(&events.front()), nullptr);
    const auto* ended = std::get_if<EndedEvent>(&events.back());
    ASSERT_NE(ended, nullptr);
    EXPECT_EQ(ended->outcome, uint32_t(kStatusCancelled));
    const std::vector<Message> said = e.log.statuses(op);
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.back().id, MessageId::LinkTestStopped);

    // Each operation it ran (the Ping, the poll) started and ended, under its id.
    std::vector<OperationId> children;
    std::vector<OperationId> childrenEnded;
    for (const EngineEvent& event : e.log.events()) {
        if (const auto* st = std::get_if<StartedEvent>(&event); st && st->parent == op)
            children.push_back(st->op);
        if (const auto* en = std::get_if<EndedEvent>(&event); en && en->parent == op)
            childrenEnded.push_back(en->op);
    }
    EXPECT_EQ(children.size(), 2u) << "the Ping and the basic poll";
    EXPECT_EQ(childrenEnded, children);

    // Nothing goes out after the stop.
    const uint32_t sent = netlab::lab().requestsAt(kServer);
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(netlab::lab().requestsAt(kServer), sent);
}

INSTANTIATE_TEST_SUITE_P(Waits, CancelledLinkTest,
                         ::testing::Values(StopCase{"InTheBasicPoll", false}, StopCase{"InTheVerdict", true}),
                         [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace tarvelin
