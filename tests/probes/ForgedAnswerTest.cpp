// Forged answers from the test network, with both echo backends over IPv4 and IPv6: echo replies
// that are not ours
// (wrong sequence or data, another sender) and ICMP errors quoting another program's packets,
// sent ahead of the real answer. Ping, Traceroute and polling must never take one for theirs: a
// silent destination times out, an answering one gives its own answer after its own delay.
#include "probes/Traceroute.h"

#include "EchoBackendTest.h"
#include "results/Columns.h"
#include "shared/CancelSignal.h"
#include "shared/Options.h"
#include "support/CoreWindow.h"

#include <arpa/inet.h>

#include <chrono>
#include <functional>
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
        settings.set(OptionId::MaxTimeout, kTimeoutMs);
        settings.set(OptionId::PingRetries, 2);
        settings.set(OptionId::PingBuff, 32);
        settings.set(OptionId::PingPause, 10);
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

    Options settings;  // what the user set: every window of the test starts with it
};
TARVELIN_INSTANTIATE_FOR_BOTH_FAMILIES(ForgedAnswerTest);

TEST_P(ForgedAnswerTest, PingTakesOnlyItsOwnAnswer)
{
    forEachCase(true, [&](bool answers) {
        CoreWindow window(seams());
        window.options = settings;
        window.setHostBoxText(at(kTarget));
        ASSERT_TRUE(window.finish(window.presenter.ping()));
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

TEST_P(ForgedAnswerTest, TracerouteNeitherEndsNorAddsAHopOnAForgery)
{
    // Trace echoes carry no data, so the forgeries told apart only by data do not apply.
    forEachCase(false, [&](bool answers) {
        TraceParams params;
        params.firstHop = 1;
        params.maxHops = 5;
        params.timeoutMs = kTimeoutMs;
        params.attempts = 1;
        params.reverseLookups = false;
        CancelSignal never;
        std::vector<HopReport> hops;
        const uint16_t code =
            traceRoute(context(), at(kTarget), params, never, [&](const HopReport& hop) { hops.push_back(hop); });
        ASSERT_GE(hops.size(), 2u);
        EXPECT_EQ(hops[0].address.text(), at(kHop1));
        EXPECT_EQ(hops[1].address.text(), at(kHop2));
        if (answers) {
            EXPECT_EQ(code, 0) << "the destination was reached";
            ASSERT_EQ(hops.size(), 3u);
            EXPECT_EQ(hops[2].address.text(), at(kTarget));
            EXPECT_EQ(hops[2].status, 0u);
            EXPECT_GE(hops[2].roundTripTime, uint32_t(kDelayMs));
        } else {
            EXPECT_EQ(code, 11020) << "Maximum hops exceeded: nothing past hop 2 answered";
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
    // One window for the test; its polls' echoes use this test's backend.
    CoreWindow window(seams());
    window.options = settings;
    forEachCase(true, [&](bool answers) {
        window.results().clear();
        window.addResultRow("forged \t" + at(kTarget) + " \t \t1ms", 0);
        window.presenter.toggleRowPolling(0);
        ASSERT_TRUE(window.engine.pollRunning());
        uint32_t received = 0, sent = 0;
        const auto end = Clock::now() + 30s;
        while (sent < 3 && Clock::now() < end) {
            std::this_thread::sleep_for(10ms);
            sent = window.results().row(0)->counts.sent;
        }
        window.presenter.toggleRowPolling(0);
        EXPECT_FALSE(window.engine.pollRunning());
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
}

}  // namespace
}  // namespace tarvelin::test
