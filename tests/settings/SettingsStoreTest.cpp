// Loading and saving TARVELIN.INI against a window over plain data: what each kind of file
// loads to, what a save writes, and where the file lives.
#include "settings/SettingsStore.h"

#include "TempDir.h"
#include "shared/Options.h"
#include "engine/LinkTestRun.h"
#include "support/FakeSettingsWindow.h"

#include <csignal>
#include <optional>
#include <random>

#include <sys/resource.h>

namespace tarvelin {

// GoogleTest finds PrintTo and the == below by argument-dependent lookup, which is why they stand
// in tarvelin and not in the unnamed namespace: that lookup ignores the implicit using-directive
// an unnamed namespace comes with. The tag is printed in hex because it is packed from two halves,
// see serverTag.
void PrintTo(const HostEntry& e, std::ostream* os) { *os << "{\"" << e.text << "\", 0x" << std::hex << e.tag << "}"; }
bool operator==(const PixelRect& a, const PixelRect& b)
{
    return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
}
void PrintTo(const PixelRect& r, std::ostream* os)
{
    *os << "{" << r.left << ", " << r.top << ", " << r.width << ", " << r.height << "}";
}

namespace {

using test::FakeSettingsWindow;
using test::ScopedEnv;
using test::TempDir;
using test::readFile;
using test::writeFile;

// Packs a time zone offset into the upper 16 bits as two's complement and sets 128 in the lower
// half: -8 becomes 0xFFF8, so the tag is 0xFFF80080. The 128 keeps a given offset of 0 (tag 128)
// apart from an entry without an offset (tag 0). The step through uint16_t drops the sign
// extension, so no negative number is shifted.
uint32_t serverTag(int offset) { return (static_cast<uint32_t>(static_cast<uint16_t>(offset)) << 16) | 128u; }

// The entries a load puts first, in this order, even when there is no file. The save tests also
// rely on the positions: index 0 is the -8 server and index 2 the -5 one.
const std::vector<HostEntry> kBuiltIn = {
    {"Pacific (pacific.myrefall.example)", serverTag(-8)},
    {"Great Lakes (greatlakes.myrefall.example)", serverTag(-6)},
    {"Atlantic (atlantic.myrefall.example)", serverTag(-5)},
};
// Set as the window's geometry before a load. Finding it unchanged afterwards shows that the load
// did not place the window; its odd numbers match no placement expected in the load cases.
const PixelRect kUntouched{1, 2, 3, 4};
// Pixels are dialog units times the base width divided by 4: the file's Col_0=84 gives 84 * 8 / 4
// = 168, and Col_9=90 gives 180.
const std::array<int, 10> kDefaultWidths{168, 94, 36, 60, 56, 52, 56, 92, 60, 180};  // base width 8

// All the values here equal the defaults except Advanced and the window's size and place, so the
// case that uses it lists one changed option. Col_8 and Col_9 are left out and must come out at
// their default widths. [Hosts] stands before [GameServers], while the loaded list has the game
// servers first.
std::string sampleFile()
{
    return "[Hosts]\n0=192.0.2.7\n1=192.0.2.33\n"
           "[Options]\nMaxTimeout=1500\nTTL=64\nPingBuff=0\nPingPause=0\nPingRetries=3\nMaxHops=20\n"
           "SkipFirst=1\nMiscFlags=0\nWidth=330\nHeight=200\nLeft=40\nTop=30\nAdvanced=1\n"
           "[Columns]\nCol_0=84\nCol_1=47\nCol_2=18\nCol_3=30\nCol_4=28\nCol_5=26\nCol_6=28\nCol_7=46\n"
           "[GameServers]\n0=Mountain (192.0.2.10),-7\n";
}

std::string binaryJunk()
{
    // The seed is fixed and the C++ standard defines the output of mt19937 exactly, so each run
    // and platform gets the same 65536 bytes and a failure can be repeated.
    std::mt19937 rng(7);
    std::string s;
    for (int i = 0; i < 65536; ++i)
        s.push_back(static_cast<char>(rng() & 0xFF));
    return s;
}

// Holds no state: each test makes its own directory and window. It is the common base of the
// parameterized SettingsLoad and, under an alias, of the SettingsSave tests.
class SettingsTest : public ::testing::Test {};

// One file and what loading it must give. The expectations list only differences from the
// defaults; the test fills in the rest, so a value that changes without being listed here fails
// the case.
struct LoadCase {
    const char* name;
    std::optional<std::string> file;                       // nullopt: no file at all
    // Game servers come before typed hosts, whatever the order of the sections. Numbered keys are
    // read from 0 up to the first missing one, so 0, 1, 3 gives two entries. An entry whose text
    // is already in the list, ignoring letter case, is skipped, and a typed host ends at its
    // comma.
    std::vector<HostEntry> added;                          // after the built-in game servers
    // Numbers are read like atoi and cut to 16 bits: 70000 gives 70000 - 65536 = 4464, -1 gives
    // 65535, and "  +12ms" gives 12. After that, values no probe could work with return to the
    // default: a timeout or retry count of 0, a TTL whose low byte is 0 (512), a ping size above
    // 65507, or max hops below the first hop. With MaxHops=25 and SkipFirst=30 both go back, since
    // the default of 20 hops would still be below 30.
    std::vector<std::pair<OptionId, uint16_t>> changed;    // Options fields that differ from the defaults
    // Width decides whether the window is placed: without it, Height and Left have no effect,
    // while Width without Height places the window with height 0. Sizes are dialog units, 330 x
    // 200 giving 660 x 400 pixels at the fake window's base. Left and Top are pixels kept as
    // unsigned 16-bit numbers, so 65516 is read back as -20.
    std::optional<PixelRect> geometry;                     // nullopt: the window is not placed
    // Columns get no repair: "abc" becomes width 0, and 70000 wraps to 4464 units, which is 8928
    // pixels.
    std::vector<std::pair<int, int>> columns;              // column, pixels, where not the default
};

// SettingsTest derives from plain ::testing::Test, so the parameter interface has to be mixed in
// here to make GetParam available.
class SettingsLoad : public SettingsTest, public ::testing::WithParamInterface<LoadCase> {};

// Writes the case's file, loads it into a fresh window and compares the whole result: list,
// options, placement and column widths. Whole containers are compared, so an extra entry or a
// wrong order fails as well.
TEST_P(SettingsLoad, FillsHostBoxOptionsPlacementAndColumns)
{
    const LoadCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.file("TARVELIN.INI");
    // With nullopt nothing is written and the path does not exist, which is a different input from
    // an empty file.
    if (c.file)
        writeFile(path, *c.file);
    FakeSettingsWindow window;
    window.geometry = kUntouched;

    loadSettings(window, window.options, path);

    std::vector<HostEntry> expected = kBuiltIn;
    expected.insert(expected.end(), c.added.begin(), c.added.end());
    EXPECT_EQ(window.entries, expected);

    // Goes through all the option ids rather than the changed ones, so that a key spilling into a
    // neighbouring field is noticed.
    for (int i = 0; i < kOptionCount; ++i) {
        const auto id = static_cast<OptionId>(i);
        if (id == OptionId::Width || id == OptionId::Height || id == OptionId::Left || id == OptionId::Top)
            continue;  // they show in the window's placement
        // The default is what is wanted unless the case lists this id; the key's name is added to
        // the message because the ids are only loop numbers.
        uint16_t want = Options::defaultValue(id);
        for (const auto& [changedId, value] : c.changed)
            if (changedId == id)
                want = value;
        EXPECT_EQ(window.options.get(id), want) << optionKey(id);
    }

    EXPECT_EQ(window.geometry, c.geometry.value_or(kUntouched));

    std::array<int, 10> widths = kDefaultWidths;
    for (const auto& [column, pixels] : c.columns)
        widths[static_cast<size_t>(column)] = pixels;
    EXPECT_EQ(window.widths, widths);
}

// The last argument turns each case's name into part of the test's name. GoogleTest accepts only
// letters, digits and underscores there and wants each name once, so keep that in mind when adding
// a case. The junk case expects plain defaults throughout: random bytes must neither stop the load
// nor leave a trace in the window.
INSTANTIATE_TEST_SUITE_P(
    Files, SettingsLoad,
    ::testing::Values(
        LoadCase{"no_file", std::nullopt, {}, {}, std::nullopt, {}},
        LoadCase{"sample_file",
                 sampleFile(),
                 {{"Mountain (192.0.2.10)", serverTag(-7)}, {"192.0.2.7", 0}, {"192.0.2.33", 0}},
                 {{OptionId::Advanced, 1}},
                 PixelRect{40, 30, 660, 400},
                 {}},
        LoadCase{"sections_and_keys_in_other_letter_case",
                 "[hosts]\n0=a.example\n[OPTIONS]\nttl=5\nwidth=100\nHEIGHT=50\n[columns]\ncol_0=100\n"
                 "[gameservers]\n0=X (192.0.2.1),3\n",
                 {{"X (192.0.2.1)", serverTag(3)}, {"a.example", 0}},
                 {{OptionId::TTL, 5}},
                 PixelRect{0, 0, 200, 100},
                 {{0, 200}}},
        LoadCase{"game_server_with_and_without_offset",
                 "[GameServers]\n0=Mountain (192.0.2.10),-7\n1=Lone (192.0.2.50)\n2=Zero (192.0.2.51),0\n"
                 "3=Far (192.0.2.52),+12\n",
                 {{"Mountain (192.0.2.10)", serverTag(-7)},
                  {"Lone (192.0.2.50)", 0},
                  {"Zero (192.0.2.51)", 128},
                  {"Far (192.0.2.52)", serverTag(12)}},
                 {},
                 std::nullopt,
                 {}},
        LoadCase{"duplicates_in_other_case_are_skipped",
                 "[GameServers]\n0=PACIFIC (PACIFIC.MYREFALL.EXAMPLE),-8\n1=Mountain (192.0.2.10),-7\n"
                 "[Hosts]\n0=Host.Example\n1=mountain (192.0.2.10)\n2=HOST.EXAMPLE\n3=192.0.2.7,junk after comma\n",
                 {{"Mountain (192.0.2.10)", serverTag(-7)}, {"Host.Example", 0}, {"192.0.2.7", 0}},
                 {},
                 std::nullopt,
                 {}},
        LoadCase{"gap_in_hosts_stops_the_list",
                 "[Hosts]\n0=a.example\n1=b.example\n3=d.example\n[GameServers]\n0=G (192.0.2.9),1\n2=H (192.0.2.8),2\n",
                 {{"G (192.0.2.9)", serverTag(1)}, {"a.example", 0}, {"b.example", 0}},
                 {},
                 std::nullopt,
                 {}},
        LoadCase{"garbage_and_out_of_range_numbers",
                 "[Options]\nTTL=999\nMaxTimeout=-1\nPingBuff=70000\nPingPause=  +12ms\nMaxHops=99999999999\n"
                 "SkipFirst=0\nMiscFlags=3\nAdvanced=2\nPingRetries=\n[Columns]\nCol_1=abc\nCol_2=70000\n",
                 {},
                 {{OptionId::TTL, 999},
                  {OptionId::MaxTimeout, 65535},
                  {OptionId::PingBuff, 4464},
                  {OptionId::PingPause, 12},
                  {OptionId::MaxHops, 59391},
                  {OptionId::SkipFirst, 0},
                  {OptionId::MiscFlags, 3},
                  {OptionId::Advanced, 2}},
                 std::nullopt,
                 {{1, 0}, {2, 4464 * 2}}},
        // Values with which every probe would fail go back to their defaults; the rest keep the
        // file's rules.
        LoadCase{"values_that_break_every_probe",
                 "[Options]\nMaxTimeout=0\nTTL=abc\nPingBuff=65508\nPingRetries=65536\nMaxHops=1\nSkipFirst=2\n",
                 {},
                 {{OptionId::SkipFirst, 2}},
                 std::nullopt,
                 {}},
        LoadCase{"values_that_break_every_probe_after_wrapping",
                 "[Options]\nMaxTimeout=65536\nTTL=512\nPingBuff=-1\nPingRetries=-65536\nMaxHops=65536\n",
                 {},
                 {},
                 std::nullopt,
                 {}},
        LoadCase{"max_hops_below_a_first_hop_beyond_the_default",
                 "[Options]\nMaxHops=25\nSkipFirst=30\n",
                 {},
                 {},
                 std::nullopt,
                 {}},
        LoadCase{"edge_values_that_probes_can_use",
                 "[Options]\nMaxTimeout=65537\nTTL=257\nPingBuff=65507\nPingRetries=1\nMaxHops=0\nSkipFirst=0\n",
                 {},
                 {{OptionId::MaxTimeout, 1},
                  {OptionId::TTL, 257},  // its low byte, 1, is what travels
                  {OptionId::PingBuff, 65507},
                  {OptionId::PingRetries, 1},
                  {OptionId::SkipFirst, 0}},  // max hops 0 goes back to 20 all the same
                 std::nullopt,
                 {}},
        LoadCase{"max_hops_equal_to_the_first_hop", "[Options]\nMaxHops=3\nSkipFirst=3\n", {},
                 {{OptionId::MaxHops, 3}, {OptionId::SkipFirst, 3}}, std::nullopt, {}},
        LoadCase{"width_without_height", "[Options]\nWidth=100\nLeft=7\nTop=9\n", {}, {}, PixelRect{7, 9, 200, 0}, {}},
        LoadCase{"height_and_place_without_width_do_not_move_the_window", "[Options]\nHeight=100\nLeft=7\n",
                 {}, {}, std::nullopt, {}},
        LoadCase{"window_left_of_and_above_the_work_area_comes_back_there",
                 "[Options]\nWidth=330\nHeight=200\nLeft=65516\nTop=65526\n",
                 {},
                 {},
                 PixelRect{-20, -10, 660, 400},
                 {}},
        LoadCase{"very_long_lines",
                 "[" + std::string(1'000'000, 'x') + "]\n" + std::string(1'000'000, 'k') + "=v\n[Hosts]\n0=" +
                     std::string(100'000, 'h') + "\n[Options]\nTTL=" + std::string(100'000, '1') + "\n",
                 {{std::string(259, 'h'), 0}},
                 {{OptionId::TTL, 29127}},  // 259 ones modulo 65536
                 std::nullopt,
                 {}},
        LoadCase{"binary_junk", binaryJunk(), {}, {}, std::nullopt, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A window as the user left it: Advanced mode, two typed hosts among the game servers.
void fillWindow(FakeSettingsWindow& window)
{
    window.entries = kBuiltIn;
    window.entries.insert(window.entries.begin(), HostEntry{"192.0.2.33", 0});
    window.entries.insert(window.entries.begin(), HostEntry{"192.0.2.7", 0});
    window.geometry = PixelRect{40, 30, 660, 400};
    // Advanced mode matters to the save: in it the window's size is written as Width and Height,
    // while in simple mode those two keys are left alone.
    window.options.set(OptionId::Advanced, 1);
}

// The options that do not depend on the window, in the order a new file gets them. Width, Height,
// Left, Top and Advanced follow them and vary from test to test, so each test adds its own.
const std::string kDefaultOptionLines =
    "MaxTimeout=1500\nTTL=64\nPingBuff=0\nPingPause=0\nPingRetries=3\nMaxHops=20\nSkipFirst=1\nMiscFlags=0\n";
// The default pixel widths turned back into dialog units, for example 168 * 4 / 8 = 84. A save
// writes all ten columns, also those a loaded file did not mention.
const std::string kDefaultColumns =
    "[Columns]\nCol_0=84\nCol_1=47\nCol_2=18\nCol_3=30\nCol_4=28\nCol_5=26\nCol_6=28\nCol_7=46\nCol_8=30\nCol_9=90\n";

using SettingsSave = SettingsTest;

// Compares the whole file, so order, spelling and line ends are fixed here too. The built-in
// servers are in the window's list but must not appear under [Hosts], and 660 x 400 pixels come
// out as 330 x 200 units.
TEST_F(SettingsSave, NewFileHoldsHostsOptionsColumnsInThisOrder)
{
    TempDir dir;
    const std::string path = dir.file("TARVELIN.INI");
    FakeSettingsWindow window;
    fillWindow(window);
    ASSERT_TRUE(saveSettings(window, window.options, path));
    EXPECT_EQ(readFile(path), "[Hosts]\n0=192.0.2.7\n1=192.0.2.33\n[Options]\n" + kDefaultOptionLines +
                                  "Width=330\nHeight=200\nLeft=40\nTop=30\nAdvanced=1\n" + kDefaultColumns);
}

TEST_F(SettingsSave, WithoutTypedHostsThereIsNoHostsSection)
{
    TempDir dir;
    const std::string path = dir.file("TARVELIN.INI");
    FakeSettingsWindow window;
    window.entries = kBuiltIn;
    window.entries.push_back({"", 0});  // an empty entry is never written: "0=" would read as missing
    // The size of 100 x 100 does not reach the file: Advanced is 0 and there are no older Width
    // and Height keys to keep, so only Left and Top are written.
    window.geometry = PixelRect{0, 0, 100, 100};
    ASSERT_TRUE(saveSettings(window, window.options, path));
    EXPECT_EQ(readFile(path), "[Options]\n" + kDefaultOptionLines + "Left=0\nTop=0\nAdvanced=0\n" + kDefaultColumns);
}

TEST_F(SettingsSave, AddressFamilyKeyOnlyWhenAFamilyIsChosen)
{
    TempDir dir;
    const std::string path = dir.file("TARVELIN.INI");
    FakeSettingsWindow window;
    window.entries = kBuiltIn;
    window.geometry = PixelRect{0, 0, 100, 100};
    const std::string automatic = "[Options]\n" + kDefaultOptionLines + "Left=0\nTop=0\nAdvanced=0\n" + kDefaultColumns;
    // The cases run in order against one file. Automatic comes last because it then has to remove
    // a key that the round before has written; on a new file the key's absence would prove less.
    struct Case {
        uint16_t family;
        const char* line;  // the key's line in [Options]; none for automatic
    } cases[] = {{6, "AddressFamily=6\n"}, {4, "AddressFamily=4\n"}, {0, nullptr}};
    for (const Case& c : cases) {
        window.options.setAddressFamily(c.family);
        ASSERT_TRUE(saveSettings(window, window.options, path));
        // New optional keys go at the end of [Options], which here is directly before [Columns].
        // In the second round the line is already there and its value is replaced in place.
        std::string expected = automatic;
        if (c.line)
            expected.insert(expected.find("[Columns]"), c.line);
        EXPECT_EQ(readFile(path), expected) << "family " << c.family << ": a save back to automatic drops the key";
        FakeSettingsWindow again;
        again.options.setAddressFamily(9);
        loadSettings(again, again.options, path);
        EXPECT_EQ(again.options.addressFamily(), c.family);
    }
    writeFile(path, "[Options]\nAddressFamily=5\n");
    FakeSettingsWindow odd;
    // Set to a valid family first, so that the 0 expected below can only come from the load
    // resetting it, not from a field that was left alone.
    odd.options.setAddressFamily(6);
    loadSettings(odd, odd.options, path);
    EXPECT_EQ(odd.options.addressFamily(), 0) << "anything but 4 or 6 is automatic";
}

// The last Link Test's server: written as LastServer in [Options] once there is one, and read
// back at the next start (a program run: save at close, load into a new window).
TEST_F(SettingsSave, LastServerLoadsBackAtTheNextStart)
{
    TempDir dir;
    const std::string path = dir.file("TARVELIN.INI");
    FakeSettingsWindow window;
    window.entries = kBuiltIn;
    window.geometry = PixelRect{0, 0, 100, 100};
    const std::string none = "[Options]\n" + kDefaultOptionLines + "Left=0\nTop=0\nAdvanced=0\n" + kDefaultColumns;
    ASSERT_TRUE(saveSettings(window, window.options, path));
    EXPECT_EQ(readFile(path), none) << "no Link Test yet: no key";

    const std::string server = kBuiltIn.front().text;  // Pacific: not the zone's choice at UTC
    window.options.setLastServer(server);
    ASSERT_TRUE(saveSettings(window, window.options, path));
    std::string expected = none;
    // The key holds the entry's full text, not its position, so it still fits when the list has
    // changed by the next start.
    expected.insert(expected.find("[Columns]"), "LastServer=" + server + "\n");
    EXPECT_EQ(readFile(path), expected);

    FakeSettingsWindow again;
    loadSettings(again, again.options, path);
    EXPECT_EQ(again.options.lastServer(), server);
    // The third argument is the local offset from UTC. With 0, the closest of -8, -6 and -5 is -5
    // at index 2, so getting index 0 here shows that the saved name goes before the time zone.
    EXPECT_EQ(pickStartEntry(again.entries, again.options.lastServer(), 0), 0u) << "the saved server is preselected";
    EXPECT_EQ(pickStartEntry(again.entries, "", 0), 2u) << "where the time zone alone picks Atlantic";
}

// The Link Test's length: LinkTestSeconds only for a longer test; any other value reads as quick.
TEST_F(SettingsSave, LinkTestSecondsOnlyForALongerTest)
{
    TempDir dir;
    const std::string path = dir.file("TARVELIN.INI");
    FakeSettingsWindow window;
    window.entries = kBuiltIn;
    window.geometry = PixelRect{0, 0, 100, 100};
    const std::string quick = "[Options]\n" + kDefaultOptionLines + "Left=0\nTop=0\nAdvanced=0\n" + kDefaultColumns;
    // The quick test, 0, comes last: the file then still holds LinkTestSeconds=300 from the round
    // before, and the save has to take that line out.
    for (const uint16_t seconds : {30, 120, 300, 0}) {
        window.options.setLinkTestSeconds(seconds);
        ASSERT_TRUE(saveSettings(window, window.options, path));
        std::string expected = quick;
        if (seconds != 0)
            expected.insert(expected.find("[Columns]"), "LinkTestSeconds=" + std::to_string(seconds) + "\n");
        EXPECT_EQ(readFile(path), expected);
        FakeSettingsWindow again;
        loadSettings(again, again.options, path);
        EXPECT_EQ(again.options.linkTestSeconds(), seconds);
    }
    // 45 is a proper number but not one of the lengths 30, 120 and 300, so it must not be taken
    // over or rounded to the nearest one.
    writeFile(path, "[Options]\nLinkTestSeconds=45\n");
    FakeSettingsWindow odd;
    loadSettings(odd, odd.options, path);
    EXPECT_EQ(odd.options.linkTestSeconds(), 0) << "a length the dialog cannot show is the quick test";
}

// The alerts' rules: each key only when it is not the default, read back the same; a key in any
// letter case is replaced where it stands, and a value out of its range or no number at all
// reads as the default.
TEST_F(SettingsSave, AlertKeysOnlyWhenNotTheDefault)
{
    TempDir dir;
    const std::string path = dir.file("TARVELIN.INI");
    FakeSettingsWindow window;
    window.entries = kBuiltIn;
    window.geometry = PixelRect{0, 0, 100, 100};
    const std::string plain = "[Options]\n" + kDefaultOptionLines + "Left=0\nTop=0\nAdvanced=0\n" + kDefaultColumns;
    struct Case {
        const char* what;
        AlertRules rules;
        bool notify;
        const char* lines;  // the keys' lines in [Options]
    };
    // The lowest and highest rows are the ends of each accepted range: 0 to 60000, 1 to 100 twice,
    // 0 to 100 and 10 to 3600. All rows share one file, so the last one checks that keys written
    // earlier are removed once the rules are back at their defaults.
    const Case cases[] = {
        {"every rule changed", {150, 4, 8, 10, 300}, false,
         "AlertMs=150\nAlertBadInARow=4\nAlertGoodInARow=8\nAlertLossPercent=10\nAlertLossWindow=300\nAlertNotify=0\n"},
        {"the lowest values", {0, 1, 1, 0, 10}, true,
         "AlertMs=0\nAlertBadInARow=1\nAlertGoodInARow=1\nAlertLossPercent=0\nAlertLossWindow=10\n"},
        {"the highest values", {60000, 100, 100, 100, 3600}, true,
         "AlertMs=60000\nAlertBadInARow=100\nAlertGoodInARow=100\nAlertLossPercent=100\nAlertLossWindow=3600\n"},
        {"back to the defaults: the keys go", {}, true, ""},
    };
    for (const Case& c : cases) {
        window.options.setAlertRules(c.rules);
        window.options.setAlertNotify(c.notify);
        ASSERT_TRUE(saveSettings(window, window.options, path));
        std::string expected = plain;
        expected.insert(expected.find("[Columns]"), c.lines);
        EXPECT_EQ(readFile(path), expected) << c.what;
        FakeSettingsWindow again;
        loadSettings(again, again.options, path);
        EXPECT_EQ(again.options.alertRules(), c.rules) << c.what;
        EXPECT_EQ(again.options.alertNotify(), c.notify) << c.what;
    }

    // Written by hand: any letter case; out of range, signs, junk and blanks.
    writeFile(path, "[Options]\n; the monitor's\nalertms = 120 \nALERTBADINAROW=0\nAlertGoodInARow=-5\n"
                    "AlertLossPercent=101\nAlertLossWindow=9x\nalertnotify=no\nOther=1\n");
    FakeSettingsWindow hand;
    loadSettings(hand, hand.options, path);
    // Starts from the default rules and changes just slowMs: "alertms = 120 " is the one usable
    // rule in the file, with the blanks around key and value ignored. The other rules are each
    // refused on their own and do not spoil it.
    AlertRules expected;
    expected.slowMs = 120;
    EXPECT_EQ(hand.options.alertRules(), expected);
    EXPECT_TRUE(hand.options.alertNotify()) << "no number: the default";
    // Only the 90 differs from the defaults; 3, 5, 5 and 100 are the default rules. That is why
    // the save must drop the four other rule lines and keep alertms and alertnotify, in the
    // spelling they have in the file.
    hand.options.setAlertRules({90, 3, 5, 5, 100});
    hand.options.setAlertNotify(false);
    hand.geometry = PixelRect{0, 0, 100, 100};
    ASSERT_TRUE(saveSettings(hand, hand.options, path));
    const std::string saved = readFile(path);
    // The hand-written file has no MaxTimeout, so the save adds it and the options after it behind
    // Other=1. Cutting there leaves the part that was in the file before.
    EXPECT_EQ(saved.substr(0, saved.find("MaxTimeout")),
              "[Options]\n; the monitor's\nalertms=90\nalertnotify=0\nOther=1\n")
        << "replaced where they stood, the default ones gone, the other lines kept:\n" << saved;
}

TEST_F(SettingsSave, KeepsCommentsUnknownSectionsKeysAndGameServers)
{
    TempDir dir;
    const std::string path = dir.file("TARVELIN.INI");
    // Each piece tests one rule of rewriting: a comment, a foreign section, a foreign key, a
    // section and key in lower case, blank lines between sections, and a host number behind a gap.
    // 5=stale.example is not loaded, because the list ends after 0.
    writeFile(path,
              "; written by hand\n[GameServers]\n0=Mountain (192.0.2.10),-7\n\n[Mine]\nfoo=bar\n"
              "[options]\nttl=9\nExtra=1\n\n[Hosts]\n0=old.example\n5=stale.example\n");
    FakeSettingsWindow window;
    loadSettings(window, window.options, path);
    window.entries.insert(window.entries.begin(), HostEntry{"new.example", 0});
    ASSERT_TRUE(saveSettings(window, window.options, path));
    // ttl keeps its spelling and place, and the missing options are added after Extra=1 but before
    // the blank line that closes the section. Key 0 gets the new host, old.example moves to 1, and
    // [Columns], which the file did not have, goes at the end.
    EXPECT_EQ(readFile(path),
              "; written by hand\n[GameServers]\n0=Mountain (192.0.2.10),-7\n\n[Mine]\nfoo=bar\n"
              "[options]\nttl=9\nExtra=1\nMaxTimeout=1500\nPingBuff=0\nPingPause=0\nPingRetries=3\nMaxHops=20\n"
              "SkipFirst=1\nMiscFlags=0\nLeft=0\nTop=0\nAdvanced=0\n\n"
              "[Hosts]\n0=new.example\n1=old.example\n" + kDefaultColumns)
        << "a [Hosts] key beyond the list is a host removed from it: it goes, or it would come back";
}

TEST_F(SettingsSave, ElevenTypedHostsGiveTheTenTopmost)
{
    TempDir dir;
    const std::string path = dir.file("TARVELIN.INI");
    FakeSettingsWindow window;
    for (int i = 0; i < 11; ++i) {
        window.entries.push_back({"host" + std::to_string(i) + ".example", 0});
        // True for i = 0, 4 and 8, which puts the three built-in servers at 0, 1 and 2 of kBuiltIn
        // between the hosts. They must not use up any of the ten places.
        if (i % 4 == 0)
            window.entries.push_back(kBuiltIn[static_cast<size_t>(i / 4)]);  // game servers in between
    }
    ASSERT_TRUE(saveSettings(window, window.options, path));

    FakeSettingsWindow again;
    loadSettings(again, again.options, path);
    std::vector<HostEntry> expected = kBuiltIn;
    for (int i = 0; i < 10; ++i)
        expected.push_back({"host" + std::to_string(i) + ".example", 0});
    EXPECT_EQ(again.entries, expected);
    // Ten hosts take the keys 0 to 9, so a key 10 would mean that the eleventh was written. The
    // load alone could not tell whether the limit was applied on saving or on reading.
    EXPECT_EQ(readFile(path).find("10="), std::string::npos);
}

TEST_F(SettingsSave, SimpleModeKeepsTheAdvancedSizeOfTheFile)
{
    TempDir dir;
    const std::string path = dir.file("TARVELIN.INI");
    writeFile(path, "[Options]\nWidth=330\nHeight=200\nLeft=40\nTop=30\nAdvanced=1\n");
    FakeSettingsWindow window;
    loadSettings(window, window.options, path);
    window.options.set(OptionId::Advanced, 0);
    window.geometry = PixelRect{-5, 12, 300, 90};  // the shrunk simple-mode window, moved
    ASSERT_TRUE(saveSettings(window, window.options, path));
    // Width and Height stay as the file had them, not the 300 x 90 of the shrunk window, so that
    // the advanced size is there when the user switches back. Left is written as an unsigned
    // 16-bit number: -5 + 65536 = 65531. Keys already present keep their order and the missing
    // ones follow.
    EXPECT_EQ(readFile(path), "[Options]\nWidth=330\nHeight=200\nLeft=65531\nTop=12\nAdvanced=0\n" +
                                  kDefaultOptionLines + kDefaultColumns);
}

TEST_F(SettingsSave, DuringALinkTestWritesTheUsersOwnValues)
{
    TempDir dir;
    const std::string path = dir.file("TARVELIN.INI");
    FakeSettingsWindow window;
    Options& rec = window.options;
    // These values differ from the defaults except SkipFirst, so a save that wrote defaults
    // instead of the record would be noticed.
    rec.set(OptionId::MaxTimeout, 900);
    rec.set(OptionId::TTL, 99);
    rec.set(OptionId::PingBuff, 32);
    rec.set(OptionId::PingPause, 250);
    rec.set(OptionId::PingRetries, 5);
    rec.set(OptionId::MaxHops, 12);
    rec.set(OptionId::SkipFirst, 1);
    rec.set(OptionId::MiscFlags, 1);
    const Options users = rec;
    // A Link Test runs with values of its own, which differ from the user's in every field but
    // the family; the user's record is never changed for it.
    const ProbeSettings linkTest = linkTestProbeSettings(rec.probeSettings().family);
    const ProbeSettings own = rec.probeSettings();
    // linkTest is a separate value that is handed neither to the window nor to saveSettings. These
    // checks make sure the two sets really differ; if they were equal, the values found in the
    // file would not show whose they are.
    EXPECT_NE(linkTest.dataSize, own.dataSize);
    EXPECT_NE(linkTest.maxHops, own.maxHops);
    EXPECT_NE(linkTest.firstHop, own.firstHop);
    ASSERT_TRUE(saveSettings(window, window.options, path));
    EXPECT_EQ(rec, users) << "the user's record stays as the user set it";

    FakeSettingsWindow again;
    loadSettings(again, again.options, path);
    const std::pair<OptionId, uint16_t> expected[] = {
        {OptionId::MaxTimeout, 900}, {OptionId::TTL, 99},    {OptionId::PingBuff, 32},  {OptionId::PingPause, 250},
        {OptionId::PingRetries, 5},  {OptionId::MaxHops, 12}, {OptionId::SkipFirst, 1}, {OptionId::MiscFlags, 1}};
    for (const auto& [id, value] : expected)
        EXPECT_EQ(again.options.get(id), value) << optionKey(id);
}

TEST_F(SettingsSave, WhatIsSavedLoadsBack)
{
    TempDir dir;
    const std::string path = dir.file("TARVELIN.INI");
    FakeSettingsWindow window;
    // A base other than the fake window's usual one, so that a conversion with fixed numbers
    // instead of the window's own base would fail.
    window.base = DialogBase{7, 15};
    fillWindow(window);
    window.entries.push_back({"Mountain (192.0.2.10)", serverTag(-7)});
    window.geometry = PixelRect{-30, -4, 700, 450};
    // Each width is a multiple of 7, so it converts without a remainder: 140 * 4 / 7 = 80 units,
    // and 80 * 7 / 4 = 140 again.
    window.widths = {140, 70, 35, 63, 49, 42, 49, 91, 56, 154};  // whole dialog units at base width 7
    window.options.set(OptionId::TTL, 33);
    window.options.set(OptionId::SkipFirst, 2);
    ASSERT_TRUE(saveSettings(window, window.options, path));

    FakeSettingsWindow again;
    // Must be set before the load, which turns units into pixels with it. At base width 8 the
    // saved 80 units would come back as 160 pixels instead of 140.
    again.base = window.base;
    loadSettings(again, again.options, path);
    std::vector<HostEntry> expected = kBuiltIn;
    expected.push_back({"192.0.2.7", 0});
    expected.push_back({"192.0.2.33", 0});  // the hand-made game server lives only in the window
    EXPECT_EQ(again.entries, expected);
    EXPECT_EQ(again.options.ttl(), 33);
    EXPECT_EQ(again.options.skipFirst(), 2);
    EXPECT_TRUE(again.options.advanced());
    // Sizes go through dialog units and may lose a unit's worth of pixels; the place is exact.
    EXPECT_EQ(again.geometry, (PixelRect{-30, -4, 700 * 4 / 7 * 7 / 4, 450 * 8 / 15 * 15 / 8}));
    EXPECT_EQ(again.widths, window.widths);
}

TEST_F(SettingsSave, FailedWriteLeavesTheOldFileIntact)
{
    // The write breaks off half-way (a file size limit stands for a full disk; it holds for
    // root too), and the per-user file is the same file, so there is nowhere else to go.
    TempDir dir;
    // Puts the per-user file inside the test's own directory, so the file being saved and the
    // fallback are one and the same.
    ScopedEnv xdg("XDG_CONFIG_HOME", dir.path());
    const std::string path = userSettingsFilePath();
    ASSERT_EQ(path, dir.path() + "/tarvelin/TARVELIN.INI");
    const std::string old = "[Options]\nTTL=7\n";
    writeFile(path, old);
    FakeSettingsWindow window;
    fillWindow(window);

    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the file size limit raises SIGXFSZ, whose default action ends the process. When
    // it is ignored the write fails with EFBIG instead, so this has to come before the limit is
    // lowered, and the old handler goes back only after the limit is restored.
    auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered; the hard one stays, so the old value can be restored without
    // privileges. 32 bytes is less than the [Hosts] section alone, which takes 33 with these two
    // hosts, so the new text cannot fit.
    small.rlim_cur = 32;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked later, because the limit holds for every file the process
    // writes, a redirected test log included. It is lifted again right after the call.
    const bool written = saveSettings(window, window.options, path);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(readFile(path), old);
    EXPECT_EQ(test::entryCount(dir.path() + "/tarvelin"), 1u) << "no temporary file left behind";
}

TEST_F(SettingsSave, UnwritablePlaceFallsBackToThePerUserFile)
{
    TempDir dir;
    TempDir config;
    ScopedEnv xdg("XDG_CONFIG_HOME", config.path());
    // A plain file where the path needs a directory makes opening fail with ENOTDIR. Unlike
    // missing permissions, this also stops root, so the test does not depend on who runs it.
    writeFile(dir.file("plain"), "not a directory");
    FakeSettingsWindow window;
    fillWindow(window);
    // True means that the settings were saved somewhere, not that they were saved at the path
    // given: here they land in the per-user file.
    ASSERT_TRUE(saveSettings(window, window.options, dir.file("plain/TARVELIN.INI")));
    const std::string user = config.path() + "/tarvelin/TARVELIN.INI";
    EXPECT_NE(readFile(user).find("[Hosts]\n0=192.0.2.7\n1=192.0.2.33\n[Options]\n"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat((config.path() + "/tarvelin").c_str(), &st), 0);
    // The mask leaves just the permission bits of the mode. The directory made by the save must be
    // open to its owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(SettingsSave, FirstSaveToThePerUserFileMakesItsDirectory)
{
    TempDir programDir;
    TempDir config;
    // The directory "fresh" does not exist, so the save has to make two levels, fresh and
    // tarvelin, before it can write.
    ScopedEnv xdg("XDG_CONFIG_HOME", config.path() + "/fresh");
    writeFile(programDir.file("plain"), "x");
    const std::string path = settingsFilePathIn(programDir.file("plain"));  // nowhere beside the program
    ASSERT_EQ(path, config.path() + "/fresh/tarvelin/TARVELIN.INI");
    FakeSettingsWindow window;
    fillWindow(window);
    ASSERT_TRUE(saveSettings(window, window.options, path));
    EXPECT_NE(readFile(path).find("0=192.0.2.7"), std::string::npos);
}

TEST_F(SettingsSave, ReadOnlyFileBesideTheProgramMovesToThePerUserFile)
{
    TempDir programDir;
    TempDir config;
    ScopedEnv xdg("XDG_CONFIG_HOME", config.path());
    const std::string beside = programDir.file("TARVELIN.INI");
    const std::string handedOut = "; shipped with the program\n[GameServers]\n0=Mountain (192.0.2.10),-7\n";
    writeFile(beside, handedOut);
    if (const std::string why = test::makeReadOnly(programDir.path()); !why.empty())
        GTEST_SKIP() << "cannot make a read-only directory: " << why;

    // First run: the handed-out file is read, the save lands in the per-user file with it.
    const std::string first = settingsFilePathIn(programDir.path());
    // A file beside the program that can be read but not written is still the one to load as long
    // as there is no per-user file. Otherwise the servers handed out with the program would be
    // missing at the first start.
    EXPECT_EQ(first, beside);
    FakeSettingsWindow window;
    loadSettings(window, window.options, first);
    // Three built-in servers and the handed-out one.
    ASSERT_EQ(window.entries.size(), 4u);
    window.entries.insert(window.entries.begin(), HostEntry{"192.0.2.7", 0});
    window.geometry = PixelRect{10, 10, 100, 100};
    window.options.set(OptionId::TTL, 50);
    const bool saved = saveSettings(window, window.options, first);
    // Has to be asked while the directory is still read-only: once it is writable again, the place
    // beside the program would win over the per-user file. The results are therefore kept in
    // variables and checked after makeWritable.
    const std::string second = settingsFilePathIn(programDir.path());
    const std::string besideAfter = readFile(beside);
    test::makeWritable(programDir.path());

    EXPECT_TRUE(saved);
    EXPECT_EQ(besideAfter, handedOut);
    const std::string user = config.path() + "/tarvelin/TARVELIN.INI";
    EXPECT_EQ(second, user) << "the next start reads what was saved";

    FakeSettingsWindow next;
    loadSettings(next, next.options, second);
    EXPECT_EQ(next.options.ttl(), 50);
    ASSERT_EQ(next.entries.size(), 5u);
    // This server was only in the handed-out file. Finding it here shows that the save carried
    // that file's other content into the per-user file instead of starting an empty one.
    EXPECT_EQ(next.entries[3], (HostEntry{"Mountain (192.0.2.10)", serverTag(-7)}));
    EXPECT_EQ(next.entries[4], (HostEntry{"192.0.2.7", 0}));
}

TEST(SettingsPath, BesideTheProgramWhenItCanBeWrittenThere)
{
    TempDir programDir;
    TempDir config;
    ScopedEnv xdg("XDG_CONFIG_HOME", config.path());
    const std::string user = config.path() + "/tarvelin/TARVELIN.INI";

    EXPECT_EQ(settingsFilePathIn(programDir.path()), programDir.file("TARVELIN.INI")) << "no file yet";
    writeFile(user, "[Options]\n");
    EXPECT_EQ(settingsFilePathIn(programDir.path()), programDir.file("TARVELIN.INI"))
        << "a writable place beside the program wins";
    writeFile(programDir.file("plain"), "x");
    EXPECT_EQ(settingsFilePathIn(programDir.file("plain")), user) << "no directory there";
    EXPECT_EQ(settingsFilePathIn(""), user) << "program directory unknown";
    // Comes last of the steps in this directory, since from here on the path beside the program
    // can no longer be used as a file, however writable its directory is.
    std::filesystem::create_directory(programDir.file("TARVELIN.INI"));
    EXPECT_EQ(settingsFilePathIn(programDir.path()), user) << "a directory in the file's place";

    const std::string exeDir = executableDirectory();
    EXPECT_FALSE(exeDir.empty());
    // Both sides are worked out under the same XDG_CONFIG_HOME, so they agree whether or not the
    // test program's own directory can be written to.
    EXPECT_EQ(settingsFilePath(), settingsFilePathIn(exeDir));
}

TEST(SettingsPath, PerUserFileFollowsXdgConfigHomeElseHome)
{
    TempDir home;
    // HOME stays set for the whole test, while each block below sets its own XDG_CONFIG_HOME and
    // puts the old value back at its end. In the first block HOME is set too and must lose.
    ScopedEnv homeEnv("HOME", home.path());
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", "/somewhere/config");
        EXPECT_EQ(userSettingsFilePath(), "/somewhere/config/tarvelin/TARVELIN.INI");
    }
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", "relative/config");  // not absolute: ignored
        EXPECT_EQ(userSettingsFilePath(), home.path() + "/.config/tarvelin/TARVELIN.INI");
    }
    {
        // An empty value counts as not set; taken literally it would give a path starting at the
        // root directory.
        ScopedEnv xdg("XDG_CONFIG_HOME", "");
        EXPECT_EQ(userSettingsFilePath(), home.path() + "/.config/tarvelin/TARVELIN.INI");
    }
}

}  // namespace
}  // namespace tarvelin
