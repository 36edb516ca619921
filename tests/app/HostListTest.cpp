// HostBox rules: reading the host, most recent first, game-server entries and the default server.
#include "shared/HostList.h"

#include "shared/StringTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvelin {
namespace {

// Exercises the free functions behind the HostBox on small hand-built lists, without a window or a
// settings file. Table rows drive the parsing and offset suites, and single tests cover reordering
// and ties. The tag links the parts: parseGameServer() makes it from a text line, rememberHost()
// has to carry it along when an entry moves, and pickDefaultServer() reads the offset back out of
// it to measure distances. The last test changes TZ for the whole process and has to put it back.
struct ReadCase {
    const char* name;
    std::string text;
    std::string host;
};

class ReadHostBoxTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadHostBoxTest, ExtractsTheHost) { EXPECT_EQ(readHostBox(GetParam().text), GetParam().host); }

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadHostBoxTest,
    ::testing::Values(ReadCase{"LabelAndHost", "Pacific (pacific.myrefall.example)", "pacific.myrefall.example"},
                      ReadCase{"PlainHost", "192.0.2.7", "192.0.2.7"},
                      ReadCase{"Ipv6Literal", "2001:db8::10", "2001:db8::10"},
                      ReadCase{"LabelAndIpv6Host", "Frankfurt (2001:db8::cb00:7150)", "2001:db8::cb00:7150"},
                      ReadCase{"NoClosingParenthesis", "Mountain (192.0.2.10", "192.0.2.10"},
                      ReadCase{"EmptyParentheses", "Nowhere ()", ""},
                      ReadCase{"BlanksKept", " ( host ) tail", " host "},
                      ReadCase{"FirstPairWins", "a (b) (c)", "b"},
                      ReadCase{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The match ignores letter case, and the old entry is replaced, not doubled: three entries stay
// three, index 1 moves to index 0 in the new spelling, and the other two keep their order.
TEST(RememberHostTest, UsedHostMovesToTopInItsNewSpelling)
{
    std::vector<HostEntry> entries = {{"Pacific (p.example)", gameServerTag(-8)},
                                      {"host.example", 0},
                                      {"192.0.2.7", 0}};
    rememberHost(entries, "HOST.EXAMPLE");
    // An ASSERT, because the lines below index into the vector and must not run on a shorter one.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].text, "HOST.EXAMPLE");
    EXPECT_EQ(entries[0].tag, 0u);
    EXPECT_EQ(entries[1].text, "Pacific (p.example)");
    EXPECT_EQ(entries[2].text, "192.0.2.7");
}

// Typing a game server's text again changes its spelling and place only. If the tag were reset to
// 0, the entry would turn into a typed host and drop out of the default-server choice.
TEST(RememberHostTest, GameServerKeepsItsTag)
{
    std::vector<HostEntry> entries = {{"192.0.2.7", 0}, {"Pacific (p.example)", gameServerTag(-8)}};
    rememberHost(entries, "pacific (P.EXAMPLE)");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].text, "pacific (P.EXAMPLE)");
    EXPECT_EQ(entries[0].tag, gameServerTag(-8));
}

TEST(RememberHostTest, NewHostIsInsertedWithTagZero)
{
    std::vector<HostEntry> entries = {{"192.0.2.7", 0}};
    rememberHost(entries, "198.51.100.1");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].text, "198.51.100.1");
    EXPECT_EQ(entries[0].tag, 0u);
}

// The expected tag holds the offset as 16-bit two's complement in the upper half and 128 in the
// lower half. An offset of -8 is stored as 65536 - 8 = 65528, hence (65528u << 16) | 128u.
struct SourceCase {
    const char* name;
    std::string source;
    std::string text;
    uint32_t tag;
};

class ParseGameServerTest : public ::testing::TestWithParam<SourceCase> {};

TEST_P(ParseGameServerTest, MakesEntryAndTag)
{
    const HostEntry e = parseGameServer(GetParam().source);
    EXPECT_EQ(e.text, GetParam().text);
    EXPECT_EQ(e.tag, GetParam().tag);
}

// The 128 is what tells a server at offset 0 from a typed host: "London (l.example),0" has tag
// 128, a line without a comma has tag 0. A comma followed by something that is no number still
// makes a server, with offset 0. In "A (a),-7,5" the offset ends at the second comma, giving -7,
// stored as 65529.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseGameServerTest,
    ::testing::Values(SourceCase{"MinusEight", "Pacific (p.example),-8", "Pacific (p.example)", (65528u << 16) | 128u},
                      SourceCase{"Plus", "Tokyo (t.example),9", "Tokyo (t.example)", (9u << 16) | 128u},
                      SourceCase{"OffsetZeroStillTagged", "London (l.example),0", "London (l.example)", 128u},
                      SourceCase{"BlanksAndSign", "X (x), +3", "X (x)", (3u << 16) | 128u},
                      SourceCase{"NotANumber", "X (x),abc", "X (x)", 128u},
                      SourceCase{"NoComma", "Mountain (192.0.2.10)", "Mountain (192.0.2.10)", 0u},
                      SourceCase{"Ipv6Host", "Frankfurt (2001:db8::cb00:7150),1", "Frankfurt (2001:db8::cb00:7150)",
                                 (1u << 16) | 128u},
                      SourceCase{"CutAtFirstComma", "A (a),-7,5", "A (a)", (65529u << 16) | 128u}),
    [](const auto& info) { return std::string(info.param.name); });

// A third field names the game's own probe; anything else there leaves the server on ICMP echo.
// Older versions read such a line as a plain server line (the offset ends at the comma).
TEST(ParseGameServerTest, ThirdFieldNamesTheGamesProbe)
{
    // An explicit "icmp" yields a default ProbeKind, while a field that is not understood yields
    // no probe at all, so the two stay distinguishable. Blanks around the field are dropped, the
    // protocol must be lower case, and the port must lie in 1 to 65535 without a leading zero:
    // 65536 and 027015 are both refused.
    const struct {
        std::string source;
        std::optional<ProbeKind> probe;
    } cases[] = {
        {"Pacific (p.example),-8,udp:27015", ProbeKind{ProbeProtocol::Udp, 27015}},
        {"Pacific (p.example),-8, tcp:443 ", ProbeKind{ProbeProtocol::Tcp, 443}},
        {"Pacific (p.example),-8,icmp", ProbeKind{}},
        {"Pacific (p.example),-8,UDP:27015", std::nullopt},
        {"Pacific (p.example),-8,udp:0", std::nullopt},
        {"Pacific (p.example),-8,udp:65536", std::nullopt},
        {"Pacific (p.example),-8,udp:027015", std::nullopt},
        {"Pacific (p.example),-8,udp:", std::nullopt},
        {"Pacific (p.example),-8", std::nullopt},
    };
    for (const auto& c : cases) {
        const HostEntry e = parseGameServer(c.source);
        EXPECT_EQ(e.text, "Pacific (p.example)") << c.source;
        // Text and offset must come out the same for every row, so a bad third field costs the
        // entry its probe and nothing else.
        EXPECT_EQ(gameServerOffset(e.tag), -8) << c.source;
        EXPECT_EQ(e.probe, c.probe) << c.source;
    }
}

TEST(GameServerTagTest, OffsetRoundTrips)
{
    // Negative offsets are the interesting half: -14 is kept as 65522 in the tag and has to be
    // sign-extended on the way back, or it would read as a large positive number.
    for (int offset = -14; offset <= 14; ++offset)
        EXPECT_EQ(gameServerOffset(gameServerTag(offset)), offset) << offset;
}

// Reads the string table from the first game-server id upwards and stops at the first id without a
// string, so the ids must be consecutive: an entry behind a gap would not be listed.
std::vector<HostEntry> builtInServers()
{
    std::vector<HostEntry> entries;
    for (int id = sid::kGameServerFirst; hasString(id); ++id)
        entries.push_back(parseGameServer(loadString(id)));
    return entries;
}

struct PickCase {
    int localOffset;
    const char* label;  // start of the entry chosen
};

class PickDefaultServerTest : public ::testing::TestWithParam<PickCase> {};

// Distance is counted in steps on a ring of offsets, so a server can be nearest by going over the
// end of the range instead of back through zero.
TEST_P(PickDefaultServerTest, ChoosesNearestOnTheRing)
{
    const std::vector<HostEntry> entries = builtInServers();
    // The cases below are worked out for exactly these servers; another one could change both the
    // nearest entry and the ties.
    ASSERT_EQ(entries.size(), 3u);
    const auto index = pickDefaultServer(entries, GetParam().localOffset);
    ASSERT_TRUE(index.has_value());
    // Searching backwards from position 0 can match only at the very start, so this is a
    // starts-with test.
    EXPECT_EQ(entries[*index].text.rfind(GetParam().label, 0), 0u) << entries[*index].text;
}

// For the tie at +6: down to -5 is 11 steps; upwards it is 6 steps to +12, 1 over the seam to -12
// and 4 more to -8, which is 11 as well.
INSTANTIATE_TEST_SUITE_P(
    BuiltInServers, PickDefaultServerTest,
    ::testing::Values(PickCase{-8, "Pacific"}, PickCase{-6, "Great Lakes"}, PickCase{-5, "Atlantic"},
                      PickCase{0, "Atlantic"},
                      PickCase{-7, "Great Lakes"},  // Pacific and Great Lakes tie; Great Lakes is met first
                      PickCase{1, "Atlantic"},
                      PickCase{6, "Atlantic"},  // Atlantic and Pacific tie at 11 steps
                      PickCase{7, "Pacific"}, PickCase{9, "Pacific"},  // backward across the seam
                      PickCase{12, "Pacific"}, PickCase{-12, "Pacific"},
                      PickCase{13, "Pacific"}, PickCase{14, "Pacific"}),  // past +12 the walk goes on at -12
    [](const auto& info) {
        // Test names may hold letters and digits but no minus sign, so -8 becomes "minus8" and 0
        // becomes "plus0".
        const int o = info.param.localOffset;
        return (o < 0 ? "minus" : "plus") + std::to_string(o < 0 ? -o : o);
    });

// An entry at offset 0 is passed over even when the local offset is 0 too. With no candidate left,
// or an empty list, the result is empty and not index 0, so callers must test it before indexing.
TEST(PickDefaultServerTest, OffsetZeroServerAndTypedHostsNeverTakePart)
{
    const std::vector<HostEntry> entries = {{"London (l.example)", gameServerTag(0)}, {"host.example", 0}};
    EXPECT_FALSE(pickDefaultServer(entries, 0).has_value());
    EXPECT_FALSE(pickDefaultServer({}, 0).has_value());
}

// Both servers are zero steps away, and index 1 wins over index 0. The typed host at index 2
// stands further down still but is no candidate.
TEST(PickDefaultServerTest, TieKeepsTheEntryFurtherDown)
{
    const std::vector<HostEntry> entries = {{"A", gameServerTag(-3)}, {"B", gameServerTag(-3)}, {"t", 0}};
    EXPECT_EQ(pickDefaultServer(entries, -3), 1u);
}

// 300 and -32768 lie on no position of the ring, so a search that steps until it meets an entry's
// offset exactly could run forever.
TEST(PickDefaultServerTest, EntryOffsetsOutsideTheRingEnd)
{
    const std::vector<HostEntry> entries = {{"Far", gameServerTag(300)}, {"Near", gameServerTag(-32768)}};
    const auto index = pickDefaultServer(entries, 5);
    EXPECT_TRUE(index.has_value());  // any answer will do, as long as the walk ends
}

// The entry the HostBox starts on: the saved server when the list holds it (letter case aside),
// else the time zone's choice.
TEST(PickStartEntryTest, SavedServerFirstThenTheTimeZone)
{
    const std::vector<HostEntry> entries = {
        {"typed.example", 0}, {"Atlantic (a.example)", gameServerTag(-4)}, {"Tokyo (t.example)", gameServerTag(9)}};
    // The zone is 9 throughout, which alone would choose Tokyo at index 2; results 1 and 0 can
    // therefore come only from the saved name. A typed host qualifies here although it never does
    // in the choice by zone.
    EXPECT_EQ(pickStartEntry(entries, "Atlantic (a.example)", 9), 1u) << "saved beats the zone";
    EXPECT_EQ(pickStartEntry(entries, "ATLANTIC (A.EXAMPLE)", 9), 1u);
    EXPECT_EQ(pickStartEntry(entries, "typed.example", 9), 0u) << "a typed host tested last";
    EXPECT_EQ(pickStartEntry(entries, "", 9), 2u) << "none saved: the zone";
    EXPECT_EQ(pickStartEntry(entries, "Gone (g.example)", 9), 2u) << "saved but no longer listed: the zone";
}

// The two fields have opposite signs: seconds count up to the west of UTC, as in the C library's
// timezone variable, hours count up to the east.
struct ZoneCase {
    long secondsWest;
    int hours;
};

class UtcOffsetTest : public ::testing::TestWithParam<ZoneCase> {};

TEST_P(UtcOffsetTest, TruncatesTowardZero)
{
    EXPECT_EQ(utcOffsetHoursFromSecondsWest(GetParam().secondsWest), GetParam().hours);
}

// Rounding down would differ from truncating on the half-hour zone to the west: 12600 seconds are
// 3.5 hours, so -3.5 becomes -3 here and not -4. To the east, -19800 gives 5.5 and becomes 5.
INSTANTIATE_TEST_SUITE_P(Zones, UtcOffsetTest,
                         ::testing::Values(ZoneCase{28800, -8}, ZoneCase{0, 0}, ZoneCase{-3600, 1},
                                           ZoneCase{-19800, 5},   // 5 h 30 ahead
                                           ZoneCase{12600, -3},   // 3 h 30 behind
                                           ZoneCase{-46800, 13}, ZoneCase{-50400, 14}),
                         [](const ::testing::TestParamInfo<ZoneCase>& info) {
                             const long west = info.param.secondsWest;
                             return west == 0 ? std::string("Utc")
                                              : (west > 0 ? "West" : "East") + std::to_string(west > 0 ? west : -west) + "s";
                         });

TEST(UtcOffsetTest, LocalZoneFollowsTZ)
{
    const char* old = getenv("TZ");
    // Copied before the first setenv(), which may invalidate the pointer getenv() returned. After
    // that, the pointer serves only to tell whether TZ was set at all.
    const std::string saved = old ? old : "";
    setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);  // standard time -5, whatever the season
    EXPECT_EQ(localUtcOffsetHours(), -5);
    // In a POSIX TZ string the number is what is added to local time to get UTC, so "IST-5:30"
    // lies ahead of UTC; the half hour is cut off.
    setenv("TZ", "IST-5:30", 1);
    EXPECT_EQ(localUtcOffsetHours(), 5);
    // An unset TZ is removed again rather than set to "", because an empty TZ means UTC to the C
    // library while an unset one means the system's own zone.
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    // Makes the C library take over the restored zone now, so later tests in this process do not
    // compute with the one set above.
    tzset();
}

}  // namespace
}  // namespace tarvelin
