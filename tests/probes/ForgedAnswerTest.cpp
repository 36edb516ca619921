// Forged answers from the test network, with both echo backends over IPv4 and IPv6: echo replies
// that are not ours
// (wrong sequence or data, another sender) and ICMP errors quoting another program's packets,
// sent ahead of the real answer. Ping, Traceroute and polling must never take one for theirs: a
// silent destination times out, an answering one gives its own answer after its own delay.
#include "commands/HostCommand.h"
#include "probes/Traceroute.h"

#include "EchoBackendTest.h"
#include "shared/CommandIds.h"
#include "shared/Options.h"
#include "poll/PollEngine.h"
#include "results/PollStatistics.h"
#include "poll/PollState.h"
#include "support/FakeWindowPort.h"

#include <arpa/inet.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace tarvelin::test {
namespace {

using namespace std::chrono_literals;
using netlab::Answer;
using netlab::Decoy;
using netlab::lab;
using Clock = std::chrono::steady_clock;

constexpr const char* kTarget = "203.0.113.70";  // the forger sits at .70 and .71
constexpr const char* kHop1 = "192.0.2.1";
constexpr const char* kHop2 = "198.51.100.7";
constexpr int kDelayMs = 30;  // the real answer's delay; every forgery comes at once
// Five times the real answer's delay: room enough, and short, since every silent case waits it
// out on four runs (two backends, two families).
constexpr uint16_t kTimeoutMs = 150;

struct Forgery {
    const char* name;
    Decoy decoy;
    Answer error;     // ICMP type and code of the Error* shapes
    bool needsData;   // tells ours apart only by the data (traces send none)
};

const Forgery kForgeries[] = {
    {"ReplyWrongSequence", Decoy::WrongSequence, {}, false},
    {"ReplyWrongData", Decoy::WrongPayload, {}, true},
    {"ReplyFromAnotherAddress", Decoy::OtherSource, {}, false},
    {"TimeExceededQuotingAnotherIdentifier", Decoy::ErrorOtherIdentifier, Answer::timeExceeded(), false},
    {"UnreachableQuotingAnotherIdentifier", Decoy::ErrorOtherIdentifier, Answer::hostUnreachable(), false},
    {"TimeExceededQuotingAnotherSequence", Decoy::ErrorOtherSequence, Answer::timeExceeded(), false},
    {"UnreachableQuotingAnotherSequence", Decoy::ErrorOtherSequence, Answer::netUnreachable(), false},
    {"TimeExceededQuotingOtherData", Decoy::ErrorOtherData, Answer::timeExceeded(), true},
    {"UnreachableQuotingOtherData", Decoy::ErrorOtherData, Answer::hostUnreachable(), true},
    {"PortUnreachableQuotingUdp", Decoy::ErrorQuotingUdp, Answer::portUnreachable(), false},
    {"TimeExceededQuotingUdp", Decoy::ErrorQuotingUdp, Answer::timeExceeded(), false},
};

// Two routers, then the destination, which sends the forgery for every request that reaches it.
netlab::Scenario forgedRoute(const Forgery& f, bool answers)
{
    using namespace netlab;
    Route route{answers ? host(kTarget, "", kDelayMs) : silentHost(kTarget),
                {router(kHop1, "", 1), router(kHop2, "", 2)},
                f.decoy};
    route.decoyError = f.error;
    Scenario s;
    s.routes.push_back(route);
    return s;
}

class ForgedAnswerTest : public EchoFamilyTest {
protected:
    void SetUp() override
    {
        EchoFamilyTest::SetUp();
        if (IsSkipped())
            return;
        options().resetToDefaults();
        options().set(OptionId::MaxTimeout, kTimeoutMs);
        options().set(OptionId::PingRetries, 2);
        options().set(OptionId::PingBuff, 32);
        options().set(OptionId::PingPause, 10);
    }
    void TearDown() override
    {
        options().resetToDefaults();
        EchoFamilyTest::TearDown();
    }

    // Every forgery, against a silent and against an answering destination.
    template <typename Fn>
    void forEachCase(bool withDataOnly, Fn fn)
    {
        for (const Forgery& f : kForgeries) {
            if (f.needsData && !withDataOnly)
                continue;
            for (bool answers : {false, true}) {
                SCOPED_TRACE(std::string(f.name) + (answers ? ", answering destination"
                                                            : ", silent destination"));
                lab().setScenario(family(forgedRoute(f, answers)));
                fn(answers);
            }
        }
    }
};
TARVELIN_INSTANTIATE_FOR_BOTH_FAMILIES(ForgedAnswerTest);

TEST_P(ForgedAnswerTest, PingTakesOnlyItsOwnAnswer)
{
    forEachCase(true, [&](bool answers) {
        FakeWindowPort window;
        window.setHostBoxText(at(kTarget));
        RunHostCommand(window, cmd::kPing);
        if (answers) {
            ASSERT_EQ(window.rows().size(), 1u);
            EXPECT_EQ(window.rows()[0].cells[1], at(kTarget) + " ");
            EXPECT_GE(std::stoi(window.rows()[0].cells[3]), kDelayMs) << "the forgery came at once";
            EXPECT_EQ(window.statusText(), "Ping Success");
            EXPECT_EQ(lab().requestsAt(at(kTarget)), 1u);
        } else {
            EXPECT_TRUE(window.rows().empty());
            EXPECT_EQ(window.statusText(), "Request timed out");
            EXPECT_EQ(lab().requestsAt(at(kTarget)), 2u) << "every attempt timed out";
        }
    });
}

// The trace's sink: hops and the completion, as plain data.
class TraceRecorder final : public TraceSink {
public:
    void deliverHop(const HopReport& hop) override
    {
        std::lock_guard lock(m_mutex);
        m_hops.push_back(hop);
    }
    void postCompletion(uint16_t code) override
    {
        std::lock_guard lock(m_mutex);
        m_code = code;
        m_ended.notify_all();
    }
    std::optional<uint16_t> waitForCompletion()
    {
        std::unique_lock lock(m_mutex);
        m_ended.wait_for(lock, 60s, [this] { return m_code.has_value(); });
        return m_code;
    }
    std::vector<HopReport> hops()
    {
        std::lock_guard lock(m_mutex);
        return m_hops;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ended;
    std::vector<HopReport> m_hops;
    std::optional<uint16_t> m_code;
};

TEST_P(ForgedAnswerTest, TracerouteNeitherEndsNorAddsAHopOnAForgery)
{
    // Trace echoes carry no data, so the forgeries told apart only by data do not apply.
    forEachCase(false, [&](bool answers) {
        TraceRecorder recorder;
        auto trace = startTrace(recorder, at(kTarget), 1, 5, 0, kTimeoutMs, 1, kTraceNoReverseLookup);
        ASSERT_NE(trace, nullptr);
        const auto code = recorder.waitForCompletion();
        trace.reset();
        ASSERT_TRUE(code.has_value());
        const std::vector<HopReport> hops = recorder.hops();
        ASSERT_GE(hops.size(), 2u);
        EXPECT_EQ(hops[0].address.text(), at(kHop1));
        EXPECT_EQ(hops[1].address.text(), at(kHop2));
        if (answers) {
            EXPECT_EQ(*code, 0) << "the destination was reached";
            ASSERT_EQ(hops.size(), 3u);
            EXPECT_EQ(hops[2].address.text(), at(kTarget));
            EXPECT_EQ(hops[2].status, 0u);
            EXPECT_GE(hops[2].roundTripTime, uint32_t(kDelayMs));
        } else {
            EXPECT_EQ(*code, 11020) << "Maximum hops exceeded: nothing past hop 2 answered";
            ASSERT_EQ(hops.size(), 5u);
            for (size_t i = 2; i < hops.size(); ++i) {
                EXPECT_EQ(hops[i].address.text(), v6() ? "::" : "0.0.0.0") << "hop " << i + 1;
                EXPECT_EQ(hops[i].status, 11010u) << "hop " << i + 1;
            }
        }
    });
}

TEST_P(ForgedAnswerTest, PollingCountsOnlyItsOwnAnswers)
{
    // The poll thread lives per test here; its echoes use this test's backend.
    pollState().Mode.store(PollState::kIdle);
    FakeWindowPort window;
    startPollThread(window);
    forEachCase(true, [&](bool answers) {
        window.results().clear();
        window.addResultRow("forged \t" + at(kTarget) + " \t \t1ms", 0);
        pollState().FirstRow.store(0);
        pollState().LastRow.store(0);
        pollState().CurrentRow.store(0);
        togglePolling(window);
        ASSERT_TRUE(pollState().running());
        uint32_t received = 0, sent = 0;
        const auto end = Clock::now() + 30s;
        while (sent < 3 && Clock::now() < end) {
            std::this_thread::sleep_for(10ms);
            sent = window.results().row(0)->counts.sent;
        }
        togglePolling(window);
        received = window.results().row(0)->counts.received;
        sent = window.results().row(0)->counts.sent;
        ASSERT_GE(sent, 3u);
        if (answers) {
            EXPECT_EQ(received, sent);
            EXPECT_GE(std::stoi(window.cell(0, column::kPingTime)), kDelayMs);
        } else {
            EXPECT_EQ(received, 0u);
            EXPECT_EQ(window.cell(0, column::kLoss), "100%");
        }
    });
    stopPollThread();
}

}  // namespace
}  // namespace tarvelin::test
