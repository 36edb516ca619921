// Cancelling an echo wait, with both echo backends: a wait toward a silent host with the longest
// time-out ends at once when its signal fires from another thread, with an outcome of its own
// that is not a time-out; a signal fired before the probe sends nothing.
#include "probes/EchoProbe.h"

#include "EchoBackendTest.h"
#include "LabScenario.h"
#include "probes/EchoSocket.h"
#include "shared/CancelSignal.h"

#include <arpa/inet.h>

#include <chrono>
#include <functional>
#include <thread>

namespace tarvelin::test {
namespace {

using namespace std::chrono_literals;
using netlab::lab;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kLongestTimeout = 65535;

class CancelledEchoTest : public EchoBackendTest {
protected:
    void SetUp() override
    {
        EchoBackendTest::SetUp();
        if (IsSkipped())
            return;
        lab().setScenario(probeScenario());
    }
};
TARVELIN_INSTANTIATE_FOR_BOTH_BACKENDS(CancelledEchoTest);

// The two ways into the wait: the socket's own echo, and EchoProbe by name (lookup first).
struct Way {
    const char* name;
    std::function<uint32_t(const CancelSignal&)> probe;  // returns the status
};

std::vector<Way> ways(const ProbeContext& context)
{
    return {
        {"EchoSocket",
         [context](const CancelSignal& cancel) -> uint32_t {
             auto socket = EchoSocket::open(context.backend);
             if (!socket)
                 return kStatusGeneralFailure;
             return socket->echo(IpAddress::fromV4(inet_addr(kSilent)), 32, 64, 0, kLongestTimeout, &cancel).status;
         }},
        {"EchoProbe",
         [context](const CancelSignal& cancel) {
             EchoResult r;
             EchoParams params;
             params.dataSize = 32;
             params.timeoutMs = kLongestTimeout;
             EXPECT_FALSE(echoProbe(context, "silent.netlab.test", params, r, &cancel));
             EXPECT_TRUE(r.address.isUnspecified());
             EXPECT_FALSE(r.hostName.has_value());
             return r.status;
         }},
    };
}

TEST_P(CancelledEchoTest, FiredSignalEndsTheLongestWaitAtOnce)
{
    for (const Way& way : ways(context())) {
        SCOPED_TRACE(way.name);
        lab().setScenario(probeScenario());  // zeroes the counters
        CancelSignal cancel;
        uint32_t status = 0;
        Clock::time_point ended;
        std::thread prober([&] {
            status = way.probe(cancel);
            ended = Clock::now();
        });
        // Fire once the request is out, so that it is the wait that is cut short.
        const auto limit = Clock::now() + 10s;
        while (lab().requestsAt(kSilent) == 0 && Clock::now() < limit)
            std::this_thread::sleep_for(2ms);
        EXPECT_EQ(lab().requestsAt(kSilent), 1u) << "the request never reached the silent host";
        const auto fired = Clock::now();
        cancel.fire();
        prober.join();
        EXPECT_LT(ended - fired, 2s);
        EXPECT_EQ(status, kStatusCancelled);
        EXPECT_NE(status, kStatusTimedOut);
    }
}

TEST_P(CancelledEchoTest, SignalFiredBeforehandSendsNothing)
{
    for (const Way& way : ways(context())) {
        SCOPED_TRACE(way.name);
        lab().setScenario(probeScenario());
        CancelSignal cancel;
        cancel.fire();
        const auto start = Clock::now();
        EXPECT_EQ(way.probe(cancel), kStatusCancelled);
        EXPECT_LT(Clock::now() - start, 2s);
        EXPECT_EQ(lab().totalRequests(), 0u);
    }
}

TEST_P(CancelledEchoTest, ResetSignalLetsTheNextEchoRunItsCourse)
{
    // A signal armed again after a cancel takes nothing from the next probe: its answer comes.
    CancelSignal cancel;
    cancel.fire();
    cancel.reset();
    EchoResult r;
    EchoParams params;
    params.dataSize = 32;
    params.timeoutMs = 2000;
    EXPECT_TRUE(echoProbe(context(), kGame, params, r, &cancel));
    EXPECT_EQ(r.status, 0u);
    EXPECT_EQ(r.hostName, "game.netlab.test");
}

}  // namespace
}  // namespace tarvelin::test
