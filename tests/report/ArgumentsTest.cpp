// The command line before any run: which arguments are Qt's window options and which go to the
// command line, and the probe settings given there (--timeout, --first-hop, --max-hops,
// --numeric) over the settings file's, with the error of each bad value.
#include "console/ProbeOptions.h"
#include "console/WindowArguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvelin {
namespace {

// One command line and the two lists it must split into. Both lists are compared as whole vectors,
// so the order of the arguments counts too, and between them they hold each argument exactly once.
struct SplitCase {
    const char* name;
    std::vector<const char*> args;         // after the program's name
    std::vector<std::string> windowOptions;
    std::vector<std::string> others;
};

TEST(WindowArguments, QtOptionsGoToTheWindowAndAnythingElseToTheCommandLine)
{
    // A window option written without an equals sign takes the next argument along as its value:
    // from "-platform", "offscreen", "HOST" only HOST is left over. "--style=fusion" carries its
    // value itself, so the "-reverse" behind it is judged on its own.
    const std::vector<SplitCase> cases = {
        {"nothing", {}, {}, {}},
        {"platform, one dash", {"-platform", "offscreen"}, {"-platform", "offscreen"}, {}},
        {"platform, two dashes", {"--platform", "xcb"}, {"--platform", "xcb"}, {}},
        {"style with equals and a flag", {"--style=fusion", "-reverse"}, {"--style=fusion", "-reverse"}, {}},
        {"window option without its value", {"-platform"}, {"-platform"}, {}},
        {"a session manager's restart", {"-session", "1234_5678", "-name", "tarvelin"},
         {"-session", "1234_5678", "-name", "tarvelin"}, {}},
        {"a stray host", {"game.example.net"}, {}, {"game.example.net"}},
        {"a stray host after a window option", {"-platform", "offscreen", "HOST"}, {"-platform", "offscreen"}, {"HOST"}},
        {"report", {"--report", "h", "-m", "8", "-n"}, {}, {"--report", "h", "-m", "8", "-n"}},
        {"help", {"-h"}, {}, {"-h"}},
        {"report with a window option", {"--report", "h", "-style", "fusion"}, {"-style", "fusion"}, {"--report", "h"}},
        {"a lone dash", {"-"}, {}, {"-"}},
        {"a word that only begins like an option", {"--platforms"}, {}, {"--platforms"}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The program's name comes first, as in main's argv; no row expects it in either list, so
        // the split has to skip it.
        std::vector<const char*> argv = {"tarvelin"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const ArgumentSplit split = splitArguments(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(split.windowOptions, c.windowOptions);
        EXPECT_EQ(split.others, c.others);
        // The window is wanted exactly when nothing is left for the command line: "-platform"
        // alone still opens it, while a stray host or "-h" does not.
        EXPECT_EQ(wantsWindow(split), c.others.empty());
    }
}

// A row with an error leaves the four expected values at their defaults, since they are compared
// only when the options are accepted.
struct OptionCase {
    const char* name;
    ProbeOptionValues given;
    std::string error;         // a part of the error; empty: accepted
    uint16_t timeoutMs = 0;    // what the run gets when accepted
    uint16_t firstHop = 0;
    uint16_t maxHops = 0;
    bool reverseLookups = true;
};

TEST(ProbeOptions, GoOverTheSettingsFileWithTheValuesTheOptionsDialogAccepts)
{
    // The settings file's: time-out 200, hops 1 to 8, names looked up.
    ProbeSettings file;
    // These values show up again in each accepted row that leaves an option out. The 8 is also the
    // bound for a first hop given alone: 8 passes, 9 is refused.
    file.timeoutMs = 200;
    file.firstHop = 1;
    file.maxHops = 8;
    using V = ProbeOptionValues;
    // The given values stand in the order time-out, first hop, max hops, numeric. {} is an option
    // not given, which keeps the file's value, whereas "" is one given without text, which is an
    // error. Numeric set to true turns reverse lookups off.
    const std::vector<OptionCase> cases = {
        {"none", V{}, "", 200, 1, 8, true},
        {"all of them", V{"750", "2", "30", true}, "", 750, 2, 30, false},
        {"numeric alone", V{{}, {}, {}, true}, "", 200, 1, 8, false},
        {"time-out at its ends", V{"1", {}, {}, false}, "", 1, 1, 8, true},
        {"time-out at its top", V{"65535", {}, {}, false}, "", 65535, 1, 8, true},
        {"max hops 255", V{{}, {}, "255", false}, "", 200, 1, 255, true},
        {"max hops equal to the first hop", V{{}, "5", "5", false}, "", 200, 5, 5, true},
        {"first hop within the file's max hops", V{{}, "8", {}, false}, "", 200, 8, 8, true},
        {"time-out 0", V{"0", {}, {}, false}, "--timeout wants milliseconds from 1 to 65535, not '0'"},
        {"time-out too long", V{"65536", {}, {}, false}, "--timeout wants milliseconds from 1 to 65535, not '65536'"},
        {"time-out not a number", V{"fast", {}, {}, false}, "not 'fast'"},
        {"time-out with a sign", V{"+5", {}, {}, false}, "not '+5'"},
        {"time-out empty", V{"", {}, {}, false}, "--timeout wants"},
        {"time-out with a fraction", V{"1.5", {}, {}, false}, "not '1.5'"},
        {"first hop 0", V{{}, "0", {}, false}, "--first-hop wants a hop number from 1 to 255, not '0'"},
        {"first hop 256", V{{}, "256", {}, false}, "--first-hop wants a hop number from 1 to 255, not '256'"},
        {"first hop beyond the file's max hops", V{{}, "9", {}, false},
         "--first-hop 9 lies beyond the last hop traced, 8 (give --max-hops as well)"},
        {"max hops 0", V{{}, {}, "0", false}, "--max-hops wants a hop number from 1 to 255, not '0'"},
        {"max hops 256", V{{}, {}, "256", false}, "--max-hops wants a hop number from 1 to 255, not '256'"},
        {"max hops below the first hop", V{{}, "3", "2", false},
         "--max-hops wants a hop number from 3 to 255, not '2' (the trace starts at hop 3)"},
        {"a huge number", V{{}, {}, "99999999999999999999", false}, "not '99999999999999999999'"},
    };
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from a fresh copy, so nothing applied by one reaches the next and the
        // original stays for comparison.
        ProbeSettings s = file;
        const std::string error = applyProbeOptions(s, c.given);
        // The empty text needs its own branch: searching for it succeeds in any string, so the
        // check below would pass whatever the error was.
        if (c.error.empty()) {
            EXPECT_EQ(error, "");
            EXPECT_EQ(s.timeoutMs, c.timeoutMs);
            EXPECT_EQ(s.firstHop, c.firstHop);
            EXPECT_EQ(s.maxHops, c.maxHops);
            EXPECT_EQ(s.reverseLookups, c.reverseLookups);
        } else {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
            // This covers options that are good by themselves as well: with first hop 3 and max
            // hops 2, the 3 would fit the file's 8, yet it must not stay behind when the 2 is
            // refused.
            EXPECT_EQ(s, file) << "a bad value changes nothing";
        }
    }
}

}  // namespace
}  // namespace tarvelin
