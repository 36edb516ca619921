// The window's handling of trace events, without a network: the row a hop report makes (name,
// marker, icon, length) and the state a completion leaves.
#include "app/CommandIds.h"
#include "engine/EngineEvents.h"
#include "results/CellText.h"
#include "results/Columns.h"
#include "shared/RatingScale.h"
#include "shared/StatusCodes.h"
#include "probes/Traceroute.h"
#include "support/CoreWindow.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <string>

namespace tarvelin::test {
namespace {

HopReport hop(const char* address, std::string name, uint32_t ms, uint16_t number, uint32_t status = 11013)
{
    HopReport h;
    h.address = address ? IpAddress::parse(address).value_or(IpAddress{}) : IpAddress::fromV4(0);
    h.hostName = std::move(name);
    h.roundTripTime = ms;
    h.hopNumber = number;
    h.status = status;
    return h;
}

struct HopCase {
    const char* name;
    HopReport report;
    std::array<const char*, 4> cells;
    int icon;
};

class TraceHopRow : public ::testing::TestWithParam<HopCase> {};

// The row the engine adds for a hop, as the list shows it.
ResultRow hopRow(const HopReport& h)
{
    return makeHopRow(h.hostName, h.address, h.hopNumber, h.roundTripTime);
}

TEST_P(TraceHopRow, Row)
{
    const ResultRow row = hopRow(GetParam().report);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(cellText(row, c), GetParam().cells[size_t(c)]) << "cell " << c;
    EXPECT_EQ(row.icon, GetParam().icon);
}

INSTANTIATE_TEST_SUITE_P(
    Hops, TraceHopRow,
    ::testing::Values(
        HopCase{"Named", hop("192.0.2.1", "gw.netlab.test", 12, 1),
                {"gw.netlab.test ", "192.0.2.1 ", "1", "12ms"}, 0},
        HopCase{"Destination", hop("203.0.113.10", "game.netlab.test", 230, 9, 0),
                {"game.netlab.test ", "203.0.113.10 ", "9", "230ms"}, 1},
        HopCase{"NoName", hop("192.0.2.1", "", 12, 3), {"* Unknown Host * ", "192.0.2.1 ", "3", "12ms"}, 0},
        // An answer within the first millisecond is an answer: the 1 ms lamp, not "no reply".
        HopCase{"AnsweredWithinAMillisecond", hop("192.0.2.1", "gw", 0, 1), {"gw ", "192.0.2.1 ", "1", "0ms"}, 0},
        // A hop that never answered has no time ("0ms" would read as a perfect hop).
        HopCase{"Silent", hop(nullptr, "", 0, 4, 11010), {"* Unknown Host * ", "0.0.0.0 ", "4", ""}, 7},
        HopCase{"SlowHop", hop("198.51.100.7", "core", 700, 12), {"core ", "198.51.100.7 ", "12", "700ms"}, 6},
        HopCase{"ControlCharactersInAName", hop("192.0.2.1", "a\tb", 5, 1), {"a b ", "192.0.2.1 ", "1", "5ms"}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TraceEvents, LongNameIsCutSoTheRowFits)
{
    const std::string name = std::string(63, 'a') + "." + std::string(63, 'b') + "." +
                             std::string(63, 'c') + "." + std::string(61, 'd');
    const ResultRow row = hopRow(hop("198.51.100.200", name, 65535, 255));
    std::array<std::string, 4> cells;
    for (int c = 0; c < 4; ++c)
        cells[size_t(c)] = cellText(row, c);
    EXPECT_EQ(cells[0].size() + 1 + cells[1].size() + 1 + cells[2].size() + 1 + cells[3].size(), 259u);
    EXPECT_EQ(name.substr(0, cells[0].size() - 1) + " ", cells[0]);
    EXPECT_EQ(cells[1], "198.51.100.200 ");
    EXPECT_EQ(cells[2], "255");
    EXPECT_EQ(cells[3], "65535ms");
}

// A trace's events as the engine sends them to the window: started, then its completion's status
// (the destination's answer or the code's own message) and its end.
void traceStarts(CoreWindow& window, OperationId op, OperationId parent = 0)
{
    window.presenter.onEngineEvent(StartedEvent{op, OperationKind::Trace, parent});
}
void traceEnds(CoreWindow& window, OperationId op, uint16_t code, OperationId parent = 0)
{
    const Message said = code == 0 ? Message{MessageId::TraceSuccessful, 0, {}} : Message{MessageId::Status, code, {}};
    window.presenter.onEngineEvent(StatusEvent{op, OperationKind::Trace, said});
    window.presenter.onEngineEvent(EndedEvent{op, OperationKind::Trace, code, parent});
}

constexpr OperationId kTrace = 1000;  // no operation of the engine's: stopping it does nothing

TEST(TraceEvents, CompletionTextsImageAndButtons)
{
    struct Case {
        uint16_t code;
        const char* status;
    } cases[] = {{0, "Traceroute successful"}, {11020, "Maximum hops exceeded"},
                 {11021, "DNS lookup failed"}, {11022, "Traceroute aborted"},
                 {11023, "ICMP general failure"}, {11003, "Destination host unreachable"},
                 {11015, ""}};
    for (const Case& c : cases) {
        CoreWindow window;
        traceStarts(window, kTrace);
        EXPECT_EQ(window.view().buttonImage[cmd::kTraceroute], image::kAbortTrace);
        for (int b : {cmd::kWhois, cmd::kPing, cmd::kPoll, cmd::kDnsLookup, cmd::kLinkTest})
            EXPECT_FALSE(window.isButtonEnabled(b)) << b;
        EXPECT_TRUE(window.isButtonEnabled(cmd::kTraceroute)) << "it aborts the trace meanwhile";
        traceEnds(window, kTrace, c.code);
        EXPECT_EQ(window.statusText(), c.status) << c.code;
        EXPECT_EQ(window.view().buttonImage[cmd::kTraceroute], image::kTraceRoute);
        for (int b : {cmd::kWhois, cmd::kPing, cmd::kPoll, cmd::kDnsLookup, cmd::kLinkTest, cmd::kTraceroute})
            EXPECT_TRUE(window.isButtonEnabled(b)) << b;
    }
}

// The Traceroute button is the abort command's to disable, and the aborted trace's end gives it
// back; the trace of a Link Test gives back no button the Link Test holds.
TEST(TraceEvents, AbortHoldsTheTracerouteButtonUntilTheTraceEnds)
{
    CoreWindow window;
    traceStarts(window, kTrace);
    EXPECT_EQ(window.presenter.traceroute(), kTrace) << "while a trace runs the command aborts it";
    EXPECT_EQ(window.statusText(), "Aborting Traceroute, standby ...");
    EXPECT_FALSE(window.isButtonEnabled(cmd::kTraceroute));
    traceEnds(window, kTrace, 11022);
    EXPECT_EQ(window.statusText(), "Traceroute aborted");
    EXPECT_TRUE(window.isButtonEnabled(cmd::kTraceroute));

    CoreWindow linkTest;
    linkTest.state.enableCommandButtons(false);
    traceStarts(linkTest, kTrace, kTrace - 1);
    EXPECT_EQ(linkTest.view().buttonImage[cmd::kTraceroute], image::kAbortTrace);
    traceEnds(linkTest, kTrace, 0, kTrace - 1);
    EXPECT_EQ(linkTest.view().buttonImage[cmd::kTraceroute], image::kTraceRoute);
    for (int b : cmd::kCommandButtons)
        EXPECT_FALSE(linkTest.isButtonEnabled(b)) << b;
}

}  // namespace
}  // namespace tarvelin::test
