// The window's handling of trace events, without a network: the row a hop report makes (name,
// marker, icon, length) and the state a completion leaves.
#include "commands/HostCommand.h"

#include "shared/CommandIds.h"
#include "shared/RatingScale.h"
#include "probes/Traceroute.h"
#include "support/FakeWindowPort.h"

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

TEST_P(TraceHopRow, Row)
{
    FakeWindowPort window;
    onTraceHop(window, GetParam().report);
    ASSERT_EQ(window.rows().size(), 1u);
    const FakeRow row = window.rows()[0];
    for (size_t c = 0; c < 4; ++c)
        EXPECT_EQ(row.cells[c], GetParam().cells[c]) << "cell " << c;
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
        HopCase{"Silent", hop(nullptr, "", 0, 4, 11010), {"* Unknown Host * ", "0.0.0.0 ", "4", "0ms"}, 7},
        HopCase{"SlowHop", hop("198.51.100.7", "core", 700, 12), {"core ", "198.51.100.7 ", "12", "700ms"}, 6},
        HopCase{"ControlCharactersInAName", hop("192.0.2.1", "a\tb", 5, 1), {"a b ", "192.0.2.1 ", "1", "5ms"}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TraceEvents, LongNameIsCutSoTheRowFits)
{
    const std::string name = std::string(63, 'a') + "." + std::string(63, 'b') + "." +
                             std::string(63, 'c') + "." + std::string(61, 'd');
    FakeWindowPort window;
    onTraceHop(window, hop("198.51.100.200", name, 65535, 255));
    ASSERT_EQ(window.rows().size(), 1u);
    const auto cells = window.rows()[0].cells;
    EXPECT_EQ(cells[0].size() + 1 + cells[1].size() + 1 + cells[2].size() + 1 + cells[3].size(), 259u);
    EXPECT_EQ(name.substr(0, cells[0].size() - 1) + " ", cells[0]);
    EXPECT_EQ(cells[1], "198.51.100.200 ");
    EXPECT_EQ(cells[2], "255");
    EXPECT_EQ(cells[3], "65535ms");
}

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
        FakeWindowPort window;
        window.enableCommandButtons(false);
        window.view().buttonImage[cmd::kTraceroute] = image::kAbortTrace;
        onTraceCompletion(window, c.code);
        EXPECT_EQ(window.statusText(), c.status) << c.code;
        EXPECT_EQ(window.view().buttonImage[cmd::kTraceroute], image::kTraceRoute);
        for (int b : {cmd::kWhois, cmd::kPing, cmd::kPoll, cmd::kDnsLookup, cmd::kLinkTest})
            EXPECT_TRUE(window.isButtonEnabled(b)) << b;
        EXPECT_FALSE(window.isButtonEnabled(cmd::kTraceroute))
            << "the Traceroute button is the abort command's to enable";
    }
}

}  // namespace
}  // namespace tarvelin::test
