// The cells of the rows the probes make (Ping, hop, DNS): names cut so that a Ping or hop row
// fits the 259 bytes its one line always had, UTF-8 never split, control characters blanked, the
// unknown-host marker; and the UTF-8-safe cut and repair behind them.
#include "results/CellText.h"
#include "shared/OutsideText.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace tarvelin {
namespace {

IpAddress address(const char* text) { return *IpAddress::parse(text); }

std::string repeated(const std::string& piece, size_t times)
{
    std::string out;
    for (size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

struct RowCase {
    const char* name;
    ResultRow row;
    std::array<std::string, 4> cells;  // Host Name, Address, Hop, Ping Time; the others stay empty
};

class RowCellsTest : public ::testing::TestWithParam<RowCase> {};

TEST_P(RowCellsTest, CellsReadAsTheRowWasMade)
{
    const RowCase& c = GetParam();
    for (int column = 0; column < 4; ++column)
        EXPECT_EQ(cellText(c.row, column), c.cells[size_t(column)]) << "column " << column;
    for (int column = 4; column < column::kListCount; ++column)
        EXPECT_EQ(cellText(c.row, column), "") << "column " << column;
    // A Ping or hop row is still one line of at most 259 bytes: "name \taddress \thop\ttime".
    if (c.row.kind != RowKind::Dns) {
        const std::string line = cellText(c.row, 0) + "\t" + cellText(c.row, 1) + "\t" + cellText(c.row, 2) +
                                 "\t" + cellText(c.row, 3);
        EXPECT_LE(line.size(), kMaxCellText);
    }
}

const std::string kLongAscii(300, 'a');
const std::string kLongAccented = repeated("\xC3\xA9", 150);  // 300 bytes of two-byte characters

INSTANTIATE_TEST_SUITE_P(
    Cases, RowCellsTest,
    ::testing::Values(
        RowCase{"PingRow", makePingRow("host.example", address("192.0.2.7"), 23),
                {"host.example ", "192.0.2.7 ", " ", "23ms"}},
        RowCase{"PingRowWithoutName", makePingRow("", address("192.0.2.7"), 1),
                {"* Unknown Host * ", "192.0.2.7 ", " ", "1ms"}},
        RowCase{"HopRow", makeHopRow("core.example", address("198.51.100.7"), 3, 460),
                {"core.example ", "198.51.100.7 ", "3", "460ms"}},
        // A hop that never answered has no time: "0ms" would read as a perfect hop.
        RowCase{"SilentHop", makeHopRow("", IpAddress::fromV4(0), 4, 0), {"* Unknown Host * ", "0.0.0.0 ", "4", ""}},
        RowCase{"SilentHopOfIpv6", makeHopRow("", address("::"), 7, 0), {"* Unknown Host * ", ":: ", "7", ""}},
        RowCase{"DnsRow", makeDnsRow("host.example", address("192.0.2.7")), {"host.example ", "192.0.2.7 ", "", ""}},
        RowCase{"ControlCharactersBlanked", makeHopRow("gw\tone\r\nx\x7F", address("198.51.100.7"), 2, 9),
                {"gw one  x  ", "198.51.100.7 ", "2", "9ms"}},
        RowCase{"IllFormedNameRepaired", makePingRow("bad\xFF", address("192.0.2.7"), 5),
                {"bad\xEF\xBF\xBD ", "192.0.2.7 ", " ", "5ms"}},
        // 300 + 19 bytes of line: the name loses what does not fit.
        RowCase{"LongPingNameCutToFitTheLine", makePingRow(kLongAscii, address("192.0.2.7"), 23),
                {std::string(240, 'a') + " ", "192.0.2.7 ", " ", "23ms"}},
        // The name may keep 235 bytes, which would end in half a character: it keeps 234.
        RowCase{"LongHopNameNeverSplitsACharacter", makeHopRow(kLongAccented, address("198.51.100.7"), 12, 460),
                {repeated("\xC3\xA9", 117) + " ", "198.51.100.7 ", "12", "460ms"}},
        // A DNS row was never one line: each cell is cut on its own.
        RowCase{"LongDnsNameCutOnItsOwn", makeDnsRow(kLongAscii, address("192.0.2.7")),
                {std::string(259, 'a'), "192.0.2.7 ", "", ""}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CutTextTest, NeverSplitsACharacter)
{
    // 258 ASCII bytes, then a two-byte character that would straddle the limit.
    const std::string text = std::string(258, 'a') + "\xC3\xA9" + "z";
    EXPECT_EQ(cutText(text), std::string(258, 'a'));
    EXPECT_EQ(cutText("short"), "short");
}

// Names from outside reach every copy of the row as the list shows them: each ill-formed piece
// one U+FFFD, well-formed text unchanged.
TEST(ValidUtf8Test, IllFormedPiecesBecomeOneReplacementEach)
{
    const std::string r = "\xEF\xBF\xBD";
    struct {
        const char* label;
        std::string in, out;
    } cases[] = {
        {"ascii", "gw.example", "gw.example"},
        {"wellFormed", "r\xC3\xA9seau-\xE2\x82\xAC-\xF0\x9F\x8E\xAE", "r\xC3\xA9seau-\xE2\x82\xAC-\xF0\x9F\x8E\xAE"},
        {"strayBytes", "bad\xFF\xFE", "bad" + r + r},
        {"truncatedBeforeAscii", "\xC3(", r + "("},
        {"truncatedAtEnd", "x\xE2\x82", "x" + r},
        {"overlong", "\xC0\xAF", r + r},
        {"surrogate", "\xED\xA0\x80", r + r + r},
        {"aboveUnicode", "\xF4\x90\x80\x80", r + r + r + r},
        {"loneContinuation", "\x80" "a", r + "a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(validUtf8(c.in), c.out) << c.label;
}

}  // namespace
}  // namespace tarvelin
