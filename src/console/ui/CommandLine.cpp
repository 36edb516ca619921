// Parsing the command line and running the report modes on the console.
#include "console/ui/CommandLine.h"

#include "console/LinkTestVerb.h"
#include "console/MonitorVerb.h"
#include "console/ProbeOptions.h"
#include "console/RecordingVerb.h"
#include "console/ReportFormat.h"
#include "console/ReportVerb.h"
#include "console/RouteReport.h"
#include "console/TerminalOutput.h"
#include "console/WindowArguments.h"
#include "console/ui/MonitorMode.h"
#include "monitor/MetricsEndpoint.h"
#include "probes/EchoSocket.h"
#include "probes/OwnerLookup.h"
#include "results/PollStatistics.h"
#include "settings/OptionLimits.h"
#include "settings/SettingsStore.h"
#include "settings/SettingsWithoutWindow.h"
#include "shared/HostList.h"
#include "shared/StatusCodes.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvelin {

namespace {

// Set by Ctrl-C (and SIGTERM); the runs look at it between their short waits.
std::atomic<bool> g_stop{false};
// A handler can interrupt a thread at any instruction. If the atomic used a hidden lock, the
// handler could wait for one that the interrupted thread itself holds, so the build stops on such
// a platform.
static_assert(std::atomic<bool>::is_always_lock_free, "read in a signal handler");

// Only stores the flag, because little else may be done inside a signal handler: printing or
// allocating here could interrupt the same work half done. The tidy ending is left to the code
// that reads g_stop.
extern "C" void onStopSignal(int) { g_stop.store(true); }

// Once this has run, Ctrl-C and SIGTERM no longer end the process by themselves. Any wait that
// follows has to look at g_stop, as askOnTerminal does, or the program can't be stopped politely.
void catchStopSignals()
{
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a terminal read ends at Ctrl-C
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// A usage error: one line, and the exit code that says so.
int usageError(const std::string& text)
{
    printError(text);
    return exitcode::kUsage;
}

// The Link Test's question on a terminal; No when stdin is not one, at end of input and at
// Ctrl-C.
bool askOnTerminal(const std::string& question)
{
    // The question goes to standard error, so that standard output sent to a file holds the
    // results alone.
    std::cerr << "\n" << question << " [y/N] " << std::flush;
    std::string line;
    // The wait is cut into steps of 100 ms rather than one blocking read. A signal may be
    // delivered to another thread and leave this poll undisturbed; the flag is then still seen
    // within about a tenth of a second.
    while (!g_stop.load()) {
        pollfd in{STDIN_FILENO, POLLIN, 0};
        const int ready = ::poll(&in, 1, 100);
        // EINTR is a signal's doing and no failure: it falls through to the next test, which goes
        // back to the loop's condition, where g_stop decides. Any other poll error counts as No.
        if (ready < 0 && errno != EINTR)
            return false;
        if (ready <= 0)
            continue;
        char c = 0;
        // One byte at a time, so that nothing after the line's end is taken from standard input.
        // End of input or a read error ends the line as Enter does, and what was gathered until
        // then is judged.
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n <= 0 || c == '\n')
            break;
        line += c;
    }
    // Only the first character that is no blank or tab counts: "  Yes" and "y" are a yes, while
    // "no", "ok" and an empty line are a No, the default that the prompt shows as a capital N.
    const size_t first = line.find_first_not_of(" \t");
    return first != std::string::npos && (line[first] == 'y' || line[first] == 'Y');
}

// The settings file named by --settings, which must be there, or else the user's.
std::optional<SettingsWithoutWindow> loadSettings(const QCommandLineParser& parser, const QCommandLineOption& settingsOption,
                                                  std::string& error)
{
    // Without --settings there is no check here and the user's path goes straight to the loader.
    // Only a file named on purpose is an error when it can't be read; the function then returns
    // nullopt with the reason in error.
    if (!parser.isSet(settingsOption))
        return loadSettingsWithoutWindow(settingsFilePath());
    const std::string path = parser.value(settingsOption).toStdString();
    // The three tests run from the general to the particular, and each gives an errno value for
    // strerror. A directory passes stat without an error, so EISDIR is set by hand; access then
    // finds a file that exists but may not be read.
    struct stat st {};
    int reason = 0;
    if (::stat(path.c_str(), &st) != 0)
        reason = errno;
    else if (S_ISDIR(st.st_mode))
        reason = EISDIR;
    else if (::access(path.c_str(), R_OK) != 0)
        reason = errno;
    if (reason != 0) {
        error = "cannot read the settings file '" + path + "': " + std::strerror(reason);
        return std::nullopt;
    }
    return loadSettingsWithoutWindow(path);
}

// The game servers as the command line takes them: each entry's label (the text before its
// " (host)") with its host.
std::vector<std::pair<std::string, std::string>> gameServers(const std::vector<HostEntry>& entries)
{
    std::vector<std::pair<std::string, std::string>> servers;
    for (const HostEntry& entry : entries) {
        if ((entry.tag & kGameServerMark) == 0)
            continue;
        const std::string label = entry.text.substr(0, entry.text.find(" ("));
        servers.emplace_back(label.empty() ? entry.text : label, readHostBox(entry.text));
    }
    return servers;
}

// Puts last between the final two items and a comma between the others: A, B and C with " and "
// give "A, B and C". The test for the first item comes before the one for the final item, so a
// single item gets no separator, and an empty list gives an empty string.
std::string joined(const std::vector<std::string>& items, const std::string& last)
{
    std::string out;
    for (size_t i = 0; i < items.size(); ++i)
        out += (i == 0 ? "" : i + 1 == items.size() ? last : ", ") + items[i];
    return out;
}

// A name that is no game server and does not resolve: when it looks like a server's name (one
// word, no dot) rather than a host's, the error lists the servers that can be named.
std::string unknownNameText(const std::string& name, const std::vector<HostEntry>& entries, const std::string& error)
{
    // A dot or a colon marks a host name or an address, such as "play.example.net" or
    // "2001:db8::1". The list of servers would not help there, so the resolver's own error is
    // returned unchanged.
    if (name.find_first_of(".:") != std::string::npos)
        return error;
    std::vector<std::string> names;
    for (const auto& server : gameServers(entries))
        names.push_back(server.first);
    return "'" + name + "' is neither a game server nor a host name that resolves; the game servers: " +
           joined(names, " and ");
}

// Formats the options of one group as --help lists them: names and value, then the description,
// wrapped beside them.
std::string optionLines(const std::vector<QCommandLineOption>& options)
{
    // Names start after two blanks and descriptions at column 26, in lines of at most 79
    // characters. That leaves 53 for the text; a single longer word is not split and runs over.
    constexpr size_t kIndent = 2, kColumn = 26, kWidth = 79;
    std::string out;
    for (const QCommandLineOption& option : options) {
        std::string names;
        for (const QString& name : option.names())
            names += (names.empty() ? "" : ", ") + std::string(name.size() == 1 ? "-" : "--") + name.toStdString();
        if (!option.valueName().isEmpty())
            names += " <" + option.valueName().toStdString() + ">";
        std::string line = std::string(kIndent, ' ') + names;
        // At least two blanks must part the names from the description. "  --alert-loss <percent>"
        // is 24 characters long and just fits, as 24 + 2 is not above 26; one character more and
        // the names get a line of their own, with the description starting below them.
        if (line.size() + 2 > kColumn) {
            out += line + "\n";
            line.clear();
        }
        // Pads the names up to the column, or, after they were written on their own line, turns
        // the emptied string into the blank margin.
        line.resize(kColumn, ' ');
        size_t used = kColumn;
        std::istringstream words(option.description().toStdString());
        bool first = true;
        // Breaks the description at its blanks. The 1 in the test is the blank before the word,
        // which the first word of a line doesn't have; setting first again after a break keeps the
        // new line flush with the column. The loop's own step then clears it for the next word.
        for (std::string word; words >> word; first = false) {
            if (!first && used + 1 + word.size() > kWidth) {
                out += line + "\n";
                line.assign(kColumn, ' ');
                used = kColumn;
                first = true;
            }
            line += (first ? "" : " ") + word;
            used += (first ? 0 : 1) + word.size();
        }
        out += line + "\n";
    }
    return out;
}

// What --help says: the ways to start the program, the options in groups, the game servers that
// can be named, the exit codes.
std::string helpText(const std::vector<std::pair<std::string, std::vector<QCommandLineOption>>>& groups,
                     const std::vector<HostEntry>& entries)
{
    // The usage lines are written by hand, while the option groups below them come from the table
    // in runCommandLineMode. A new option appears in its group by itself but has to be added to
    // the usage text here.
    std::string out =
        "Usage: tarvelin [Qt window options]\n"
        "       tarvelin --report <host> [report options] [probe settings]\n"
        "                [--settings <file>]\n"
        "       tarvelin --link-test <server> [--extended] [--settings <file>]\n"
        "       tarvelin --monitor <host> [--monitor <host> ...] [--interval <seconds>]\n"
        "                [--record <file> | --no-record] [--listen <address>]\n"
        "                [--alert-ms <ms>] [--alert-loss <percent>] [--no-notify]\n"
        "                [--format <format>] [probe settings] [--settings <file>]\n"
        "       tarvelin --recording <file> [--format <format>] [--since <time>]\n"
        "                [--until <time>] [--target <host>]\n"
        "\n"
        "Network diagnostics for Myrefall players. Without options Tarvelin opens its\n"
        "window; --report, --link-test and --monitor run without a window and print\n"
        "their results, --recording a monitor's recording.\n";
    // The groups appear in the caller's order, each title followed by a colon that the title
    // itself doesn't carry.
    for (const auto& [title, options] : groups)
        out += "\n" + title + ":\n" + optionLines(options);
    out += "\nGame servers, named by their region (letter case ignored) or by their host:\n";
    const auto servers = gameServers(entries);
    // The longest name sets the width of the first column, so the subtraction below can't go under
    // zero. With names of 4 and 9 characters the shorter gets 5 blanks of padding, then both get
    // the two that part the columns. An empty list prints the heading and the note alone.
    size_t width = 0;
    for (const auto& server : servers)
        width = std::max(width, server.first.size());
    for (const auto& [name, host] : servers)
        out += "  " + name + std::string(width - name.size(), ' ') + "  " + host + "\n";
    out += "  (more in the [GameServers] section of the settings file)\n"
           "\n"
           "Exit codes: 0 done, 1 the host never answered or the grade is poor, 2 usage,\n"
           "3 cannot probe (name does not resolve, no echo permission; the monitor: cannot\n"
           "record or listen), 130 interrupted.\n"
           "See tarvelin(1).\n";
    return out;
}

// Qt's parser errors in the style of the others: "unknown option '--bogus'", lower case, no stop.
std::string parserError(const QCommandLineParser& parser, const QStringList& arguments)
{
    // Unknown options are asked for first, since they get a wording of their own; the parser's
    // text below serves the other errors, such as a missing value. Only the first unknown name is
    // reported.
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        const QString name = unknown.first();
        // "--platform=xcb": Qt reads a window option's value only after a blank.
        if (isWindowOptionWithValue(name.toStdString()))
            return "'--" + name.toStdString() + "' is a window option of Qt, which takes its value after a blank: --" +
                   name.toStdString() + " <value>";
        // As it was typed: one dash or two.
        std::string typed = (name.size() == 1 ? "-" : "--") + name.toStdString();
        // The parser gives the name without its dashes, so the arguments are searched for the form
        // with one dash. For "-bogus" or "-bogus=3" the message says '-bogus'; when neither is
        // found, the '--bogus' set above stays.
        for (const QString& arg : arguments)
            if (arg == QLatin1Char('-') + name || arg.startsWith(QLatin1Char('-') + name + QLatin1Char('=')))
                typed = "-" + name.toStdString();
        return "unknown option '" + typed + "' (see tarvelin --help)";
    }
    // Fits Qt's sentence to the program's one-line style: "Missing value after '--report'."
    // becomes "missing value after '--report'". Both steps check for an empty text first, as
    // back() on an empty string is undefined.
    std::string text = parser.errorText().toStdString();
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

// What the monitor's alerts go by and to: their rules, what the user calls each host (a game
// server's name) and whether the desktop's notifications hear of them beside standard error.
}  // namespace

// Looks at the bare arguments and creates no application object, so it can be asked before the
// kind of application is settled. "-platform xcb" alone is the window's and gives false; "--help"
// or a stray word gives true.
bool wantsCommandLineMode(int argc, char** argv) { return !wantsWindow(splitArguments(argc, argv)); }

// Goes from the general to the particular: parse, then help and version, then the recording, which
// returns from its own branch, then the checks shared by the probing modes, and last the Link
// Test, the monitor or the report. Each branch returns its exit code, so later code may rely on
// what the earlier ones ruled out. A new check belongs before the first point where its option is
// used.
int runCommandLineMode(int argc, char** argv)
{
    // Qt's window options are the window's; they are looked at below, not parsed as the modes'.
    const ArgumentSplit split = splitArguments(argc, argv);
    // The arguments are split before this object exists because Qt takes argc by reference and may
    // remove the options it recognizes from argc and argv. The split holds copies and isn't
    // touched by that.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarvelin"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TARVELIN_VERSION));
    // The parser skips the first element of the list as the program's name. Since split.others
    // leaves the name out, it's put back here; without it the first real option would be lost. A
    // process can be started with argc 0, hence the fixed name.
    QStringList arguments{QString::fromLocal8Bit(argc > 0 ? argv[0] : "tarvelin")};
    for (const std::string& arg : split.others)
        arguments << QString::fromLocal8Bit(arg.c_str());

    QCommandLineParser parser;
    // "-bogus" is one unknown option, not five; -m and -n still work as one-letter names.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption reportOption(QStringLiteral("report"),
                                          QStringLiteral("Trace the route to <host> (or a game server's name), poll every hop and "
                                                         "print a report."),
                                          QStringLiteral("host"));
    const QCommandLineOption linkTestOption(QStringLiteral("link-test"),
                                            QStringLiteral("Run the Link Test on <server> (a game server's name or any host) "
                                                           "and print its grade and verdict."),
                                            QStringLiteral("server"));
    const QCommandLineOption monitorOption(QStringLiteral("monitor"),
                                           QStringLiteral("Trace the route to <host> (or a game server's name), then poll "
                                                          "every hop until stopped (Ctrl-C, SIGTERM), recording every "
                                                          "probe, following a changed route and telling on standard "
                                                          "error and the desktop when the host starts and stops "
                                                          "losing probes or answering late; the report at the end. "
                                                          "Given again, it watches several hosts."),
                                           QStringLiteral("host"));
    // The two alert limits have no default in the parser. Left out, they leave the settings file's
    // rules in force, which a default value here would make impossible to tell from a given one.
    const QCommandLineOption alertOption(QStringLiteral("alert-ms"),
                                         QStringLiteral("The monitor's limit for an answer, 0 to 60000 ms (default: "
                                                        "the settings file's AlertMs, else 200; 0: only lost probes "
                                                        "count)."),
                                         QStringLiteral("ms"));
    const QCommandLineOption alertLossOption(QStringLiteral("alert-loss"),
                                             QStringLiteral("The share of the last probes (AlertLossWindow, else 100) "
                                                            "whose loss raises the monitor's loss alert, 0 to 100 % "
                                                            "(default: the settings file's AlertLossPercent, else 5; "
                                                            "0: none)."),
                                             QStringLiteral("percent"));
    const QCommandLineOption noNotifyOption(QStringLiteral("no-notify"),
                                            QStringLiteral("Tell the alerts on standard error only, not also as "
                                                           "desktop notifications. The monitor also takes --interval, "
                                                           "--format, --mask and the probe settings."));
    const QCommandLineOption recordOption(QStringLiteral("record"),
                                          QStringLiteral("Record every probe of the monitor into <file> (SQLite), "
                                                         "appending to what it holds; by default the user's "
                                                         "recording, $XDG_DATA_HOME/tarvelin/monitor.sqlite."),
                                          QStringLiteral("file"));
    const QCommandLineOption noRecordOption(QStringLiteral("no-record"),
                                            QStringLiteral("Record nothing: the alerts, the metrics and the report "
                                                           "only."));
    const QCommandLineOption listenOption(QStringLiteral("listen"),
                                          QStringLiteral("Serve the monitor's figures for Prometheus at "
                                                         "http://<address>/metrics: ADDR:PORT, or PORT alone for "
                                                         "127.0.0.1 (0.0.0.0:PORT to be reached from other machines)."),
                                          QStringLiteral("address"));
    const QCommandLineOption recordingOption(QStringLiteral("recording"),
                                             QStringLiteral("Print the monitor's recording <file>: text (a hop table per "
                                                            "target), csv or json (every probe, and summaries where "
                                                            "only they are kept)."),
                                             QStringLiteral("file"));
    const QCommandLineOption sinceOption(QStringLiteral("since"),
                                         QStringLiteral("Print the recording from <time> on: 2027-01-04T18:00 (local "
                                                        "time), 2027-01-04T18:00Z (UTC), -2h, -30m, -1d (back from "
                                                        "now)."),
                                         QStringLiteral("time"));
    const QCommandLineOption untilOption(QStringLiteral("until"),
                                         QStringLiteral("Print the recording up to <time> (not included), in the same "
                                                        "forms."),
                                         QStringLiteral("time"));
    const QCommandLineOption targetOption(QStringLiteral("target"),
                                          QStringLiteral("Print only the probes of <host>, a target of the recording."),
                                          QStringLiteral("host"));
    // Help and version are ordinary options here, not the parser's built-in ones, so that they
    // stand in the groups and helpText writes the page.
    const QCommandLineOption helpOption(QStringList{QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("?")},
                                        QStringLiteral("Show this help."));
    const QCommandLineOption versionOption(QStringList{QStringLiteral("v"), QStringLiteral("version")},
                                           QStringLiteral("Show the version."));
    // value() returns this default when the option is missing, while isSet() stays false. The code
    // that reads a format, count or interval needs no case for "not given", and the checks on
    // which mode an option belongs to still see only what was typed.
    const QCommandLineOption formatOption(QStringLiteral("format"),
                                          QStringLiteral("Report format: text (default), csv or json."),
                                          QStringLiteral("format"), QStringLiteral("text"));
    const QCommandLineOption countOption(QStringLiteral("count"),
                                         QStringLiteral("Poll rounds of the report (default 10)."), QStringLiteral("n"),
                                         QStringLiteral("10"));
    const QCommandLineOption intervalOption(QStringLiteral("interval"),
                                            QStringLiteral("Seconds from one poll round to the next (default 1)."),
                                            QStringLiteral("seconds"), QStringLiteral("1"));
    const QCommandLineOption maskOption(QStringLiteral("mask"),
                                        QStringLiteral("Mask your own addresses and names (your machine, your "
                                                       "home network, your line's first hop) to share the report."));
    // No default on purpose: without --probe the kind comes from the settings, so "not given" has
    // to stay distinct from "icmp".
    const QCommandLineOption probeOption(QStringLiteral("probe"),
                                         QStringLiteral("Probe with icmp (default), udp:PORT or tcp:PORT, "
                                                        "the port the game uses."),
                                         QStringLiteral("kind"));
    // The one-letter name comes first and the long one last. The messages below take
    // names().last() to name the option, so this order yields "--max-hops" and not "--m"; keep it
    // for new options with two names.
    const QCommandLineOption maxHopsOption(QStringList{QStringLiteral("m"), QStringLiteral("max-hops")},
                                           QStringLiteral("The last hop traced, from the first hop to 255 "
                                                          "(Options: Traceroute max hops)."),
                                           QStringLiteral("n"));
    const QCommandLineOption numericOption(QStringList{QStringLiteral("n"), QStringLiteral("numeric")},
                                           QStringLiteral("Addresses only: no reverse name lookups "
                                                          "(Options: Reverse DNS Lookups off)."));
    const QCommandLineOption timeoutOption(QStringLiteral("timeout"),
                                           QStringLiteral("Time-out of one echo, 1 to 65535 milliseconds "
                                                          "(Options: Operation Timeout)."),
                                           QStringLiteral("ms"));
    const QCommandLineOption firstHopOption(QStringLiteral("first-hop"),
                                            QStringLiteral("The first hop traced, 1 to 255; 2 skips your own "
                                                           "router (Options: Skip first hop of Traceroute)."),
                                            QStringLiteral("n"));
    const QCommandLineOption extendedOption(QStringLiteral("extended"),
                                            QStringLiteral("Run the extended diagnostics on a poor grade "
                                                           "without asking, and print the diagnostic report."));
    const QCommandLineOption durationOption(QStringLiteral("duration"),
                                            QStringLiteral("Run the basic test for 30, 120 or 300 seconds at ten "
                                                           "echoes a second instead of the quick thirty echoes; the "
                                                           "verdict also says in how many seconds the link was bad."),
                                            QStringLiteral("seconds"));
    const QCommandLineOption settingsOption(QStringLiteral("settings"),
                                            QStringLiteral("Read the settings from <file> instead of TARVELIN.INI "
                                                           "(never written in these modes; command-line settings "
                                                           "go over it for this run only)."),
                                            QStringLiteral("file"));
    const QCommandLineOption platformOption(QStringLiteral("platform"),
                                            QStringLiteral("Start the window on Qt's platform <name> (xcb, wayland, "
                                                           "offscreen, ...); like -style and Qt's other window "
                                                           "options it takes one dash or two."),
                                            QStringLiteral("name"));
    // One table feeds both the help page and the parser, in the order in which the help shows it.
    // An option declared above but missing here would be unknown to the parser, and asking isSet()
    // about it would not work.
    const std::vector<std::pair<std::string, std::vector<QCommandLineOption>>> groups = {
        {"Modes", {reportOption, linkTestOption, monitorOption, recordingOption, helpOption, versionOption}},
        {"Report options", {formatOption, countOption, intervalOption, maskOption}},
        {"Monitor options", {recordOption, noRecordOption, alertOption, alertLossOption, noNotifyOption, listenOption}},
        {"Recording options (also --format)", {sinceOption, untilOption, targetOption}},
        {"Probe settings of the report (over the settings file's, for this run only)",
         {probeOption, maxHopsOption, numericOption, timeoutOption, firstHopOption}},
        {"Link Test options", {extendedOption, durationOption}},
        {"Both modes", {settingsOption}},
        {"The window", {platformOption}},
    };
    // --platform is in the table for the help page only. With its value after a blank, the split
    // has already taken it out; "--platform=xcb" does get this far, and because the parser doesn't
    // know the name, parserError can explain the right form.
    for (const auto& group : groups)
        for (const QCommandLineOption& option : group.second)
            if (option.names() != platformOption.names())
                parser.addOption(option);

    // parse() reports a failure by its return value, where process() would print Qt's own text and
    // end the program. That keeps the wording and the exit code in this function's hands.
    if (!parser.parse(arguments))
        return usageError(parserError(parser, arguments));
    // Comes before the checks on how options combine, so --help works beside any that parse. The
    // settings are read for their game servers; a --settings file that can't be read doesn't stop
    // the help, and the entries that loading with an empty path gives are listed instead.
    if (parser.isSet(helpOption)) {
        std::string ignored;
        const std::optional<SettingsWithoutWindow> settings = loadSettings(parser, settingsOption, ignored);
        std::cout << helpText(groups, settings ? settings->hostEntries : loadSettingsWithoutWindow({}).hostEntries);
        return exitcode::kDone;
    }
    if (parser.isSet(versionOption)) {
        std::cout << "tarvelin " << TARVELIN_VERSION << "\n";
        return exitcode::kDone;
    }
    // No mode takes a bare argument. With no mode given, the user most likely typed just a host,
    // so the message repeats it in the two commands that would accept it; with a mode given, that
    // advice would only confuse.
    if (!parser.positionalArguments().isEmpty()) {
        const std::string stray = parser.positionalArguments().first().toStdString();
        if (!parser.isSet(reportOption) && !parser.isSet(linkTestOption) && !parser.isSet(monitorOption) &&
            !parser.isSet(recordingOption))
            return usageError("unexpected argument '" + stray + "': give --report " + stray + " or --link-test " +
                              stray + " (see tarvelin --help)");
        return usageError("unexpected argument '" + stray + "' (see tarvelin --help)");
    }

    // The recording's filters lead in here too when --recording itself is missing. The first loop
    // then turns them away, so everything after it may count on --recording being set.
    if (parser.isSet(recordingOption) || parser.isSet(sinceOption) || parser.isSet(untilOption) ||
        parser.isSet(targetOption)) {
        // Reading a recording probes nothing: the other modes' options have no place here.
        for (const QCommandLineOption* option : {&sinceOption, &untilOption, &targetOption})
            if (!parser.isSet(recordingOption) && parser.isSet(*option))
                return usageError("--" + option->names().last().toStdString() + " goes with --recording");
        // Refused aloud instead of ignored, so nobody believes that, say, --mask had an effect on
        // what is printed. isSet() is asked, not value(), because the defaults of --count and
        // --interval would look as if they had been given.
        for (const QCommandLineOption* option :
             {&reportOption, &linkTestOption, &monitorOption, &countOption, &intervalOption, &maskOption, &probeOption,
              &maxHopsOption, &numericOption, &timeoutOption, &firstHopOption, &extendedOption, &durationOption,
              &alertOption, &alertLossOption, &noNotifyOption, &listenOption, &settingsOption})
            if (parser.isSet(*option))
                return usageError("--" + option->names().last().toStdString() + " does not go with --recording");
        if (!split.windowOptions.empty())
            return usageError("'" + split.windowOptions.front() + "' is an option of the window; it does not go with --recording");
        RecordingRequest request;
        request.path = parser.value(recordingOption).toStdString();
        // Without --format this parses the default "text". A word that parseReportFormat doesn't
        // know yields no value and ends in a usage error before the file is looked at.
        const std::optional<ReportFormat> format = parseReportFormat(parser.value(formatOption).toStdString());
        if (!format)
            return usageError("--format wants text, csv or json, not '" + parser.value(formatOption).toStdString() + "'");
        request.format = *format;
        if (request.path.empty())
            return usageError("--recording needs a file");
        // Pairs each filter with the request's field that it fills. A filter that wasn't given
        // leaves its field as the request was created, and blanks around a value are dropped.
        for (const auto& [option, into] : {std::pair{&sinceOption, &request.since}, std::pair{&untilOption, &request.until},
                                           std::pair{&targetOption, &request.target}})
            if (parser.isSet(*option))
                *into = parser.value(*option).trimmed().toStdString();
        std::string error;
        // The clock is read once and handed over with the request. Results go to the stream passed
        // in, while an error comes back as text, so it can be printed on standard error whatever
        // the exit code is.
        const int code = runRecordingVerb(request, wallClockMs(), std::cout, error);
        if (!error.empty())
            printError(error);
        return code;
    }

    // report is also true for the monitor, so one check covers both where they share a rule. Where
    // the two differ, the code asks monitor or parser.isSet(reportOption) instead; mixing these up
    // would let --report and --monitor run into each other's cases.
    const bool monitor = parser.isSet(monitorOption);
    const bool report = parser.isSet(reportOption) || monitor;
    const bool linkTest = parser.isSet(linkTestOption);
    const std::string mode = monitor ? "--monitor" : report ? "--report" : "--link-test";
    if (monitor && (parser.isSet(reportOption) || linkTest))
        return usageError("--monitor does not go with --report or --link-test");
    if (parser.isSet(reportOption) && linkTest)
        return usageError("--report and --link-test cannot be combined");
    // With no mode at all, the mode string above says "--link-test" merely because it's the last
    // choice. Returning here keeps that out of the messages that follow.
    if (!report && !linkTest)
        return usageError("give --report HOST or --link-test SERVER (see tarvelin --help)");
    if (!split.windowOptions.empty())
        return usageError("'" + split.windowOptions.front() + "' is an option of the window; it does not go with " +
                          mode);
    if (report && parser.isSet(extendedOption))
        return usageError("--extended goes with --link-test");
    if (report && parser.isSet(durationOption))
        return usageError("--duration goes with --link-test");
    if (monitor && parser.isSet(countOption))
        return usageError("--count goes with --report (the monitor polls until it is stopped)");
    // An option of the monitor would have no effect in the other modes, so it's named and refused.
    // These have one name each, which is why first() serves here.
    for (const QCommandLineOption* option :
         {&alertOption, &alertLossOption, &noNotifyOption, &listenOption, &recordOption, &noRecordOption})
        if (!monitor && parser.isSet(*option))
            return usageError("--" + option->names().first().toStdString() + " goes with --monitor");
    // Format, count, interval and the probe settings shape a route report. The Link Test takes its
    // address family from the settings and its probe kind from the chosen entry, so accepting
    // these would promise something the test doesn't do.
    if (linkTest)
        for (const QCommandLineOption* option : {&formatOption, &countOption, &intervalOption, &probeOption, &maskOption,
                                                 &maxHopsOption, &numericOption, &timeoutOption, &firstHopOption})
            if (parser.isSet(*option))
                return usageError("--" + option->names().last().toStdString() +
                                  " goes with --report (the Link Test runs with its own settings)");
    // Stays empty unless --probe was given, and only a filled value replaces the settings' kind
    // further down. "tcp:443" is accepted, while text that can't be parsed is quoted back as it
    // was typed.
    std::optional<ProbeKind> probe;
    if (parser.isSet(probeOption)) {
        probe = parseProbeKind(parser.value(probeOption).trimmed().toStdString());
        if (!probe)
            return usageError("--probe wants icmp, udp:PORT or tcp:PORT (PORT 1 to 65535), not '" +
                              parser.value(probeOption).toStdString() + "'");
    }

    // Every value is checked before anything is sent.
    const std::string target =
        (monitor ? parser.value(monitorOption) : report ? parser.value(reportOption) : parser.value(linkTestOption))
            .trimmed()
            .toStdString();
    // For an option given more than once, value() returns the last one. After "--monitor A
    // --monitor B" target is B, which is why the monitor fills its own list from values() and uses
    // that for its hosts.
    if (target.empty())
        return usageError(linkTest ? "--link-test needs a server" : mode + " needs a host");
    // The monitor watches every host it is given (--monitor A --monitor B).
    std::vector<std::string> targets{target};
    if (monitor) {
        targets.clear();
        for (const QString& value : parser.values(monitorOption)) {
            targets.push_back(value.trimmed().toStdString());
            if (targets.back().empty())
                return usageError("--monitor needs a host");
        }
    }
    std::string settingsError;
    const std::optional<SettingsWithoutWindow> settings = loadSettings(parser, settingsOption, settingsError);
    // A missing or unreadable --settings file ends the run here as a usage error. After this line
    // settings can be dereferenced without a further test.
    if (!settings)
        return usageError(settingsError);
    const std::string hostBoxText = hostBoxTextFor(settings->hostEntries, target);
    // The error of a name that does not resolve, with the servers listed when it was meant as one.
    const auto explained = [&](const std::string& error, bool nameUnresolved) {
        // When the lookup returns the text unchanged, no entry of the list took the place of what
        // was typed. Only then can the user have misspelt a server's name; if a known entry
        // doesn't resolve, listing the servers would be no help and the plain error is kept.
        const bool typedHost = hostBoxText == target;
        return nameUnresolved && typedHost ? unknownNameText(target, settings->hostEntries, error) : error;
    };

    // From here on a signal only sets g_stop, which is handed to whichever run is started. An
    // atomic can't be copied, so the run reads the very flag that the handler writes.
    catchStopSignals();
    // The echo backend the environment names (the benchmarks run both).
    EngineSeams seams;
    seams.backend = echoBackendFromEnvironment();
    seams.owners = systemOwnerLookup();  // each hop's network, in the background

    if (linkTest) {
        ConsoleLinkTestRequest request;
        request.hostBoxText = hostBoxText;
        request.family = settings->options.probeSettings().family;
        // --probe was refused for this mode, so the kind comes from the server's entry in the
        // settings. An entry that names none gets a default ProbeKind.
        request.probe = probeOfEntry(settings->hostEntries, request.hostBoxText).value_or(ProbeKind{});
        request.extended = parser.isSet(extendedOption);
        if (parser.isSet(durationOption)) {
            // The Options dialog's lengths: a test between them has no verdict to compare with.
            const QString value = parser.value(durationOption).trimmed();
            // Compares the text and not a number, so "030" or "30s" is refused too. After this
            // test toInt() can't fail. Without --duration the field isn't touched and the quick
            // test runs.
            if (value != QLatin1String("30") && value != QLatin1String("120") && value != QLatin1String("300"))
                return usageError("--duration wants 30, 120 or 300 seconds, not '" + value.toStdString() + "'");
            request.duration = std::chrono::seconds(value.toInt());
        }
        // The question is written to standard error and answered on standard input, so both must
        // be terminals. Otherwise ask stays empty, and no script or pipe is left waiting for an
        // answer.
        if (::isatty(STDIN_FILENO) == 1 && ::isatty(STDERR_FILENO) == 1)
            request.ask = askOnTerminal;
        ConsoleLinkTestResult result;
        {
            // Lives in a block of its own: its destructor clears the progress line before the
            // diagnostics are printed below. The two callbacks hold a reference to it but stay in
            // request after the block, so they may be called only during runConsoleLinkTest.
            Progress progress;
            request.progress = [&](const std::string& line) { progress.show(line); };
            // Prints the grade while the test may still be going on, through Progress so that the
            // two don't share a line on the screen. A question about further diagnostics thus
            // finds its grade already shown.
            request.graded = [&](const ConsoleLinkTestResult& graded) {
                const std::string grade = formatLinkTestGrade(graded);
                progress.print(grade);
                // Output sent to a file: the person at the terminal still reads the grade before
                // the question.
                if (request.ask && ::isatty(STDOUT_FILENO) != 1)
                    progress.printOnTerminal(grade);
            };
            result = runConsoleLinkTest(request, g_stop, seams);
        }
        // The grade went out as soon as it was known.
        std::cout << formatLinkTestDiagnostics(result) << std::flush;
        // The outcome supplies both the exit code and the error text. The server list is offered
        // only when the name failed to resolve before any grade was reached; a graded result keeps
        // its own error.
        const LinkTestOutcome outcome = consoleLinkTestOutcome(result);
        if (!outcome.error.empty())
            printError(explained(outcome.error, !result.graded && result.failure == kStatusDnsLookupFailed));
        return outcome.exitCode;
    }

    // Reached by the report and the monitor only, since the Link Test has returned. As with the
    // recording, a missing --format means "text".
    const std::optional<ReportFormat> format = parseReportFormat(parser.value(formatOption).toStdString());
    if (!format)
        return usageError("--format wants text, csv or json, not '" + parser.value(formatOption).toStdString() + "'");
    // toInt() wants the whole text to be a number, so "10x" and "2.5" fail through countOk. The
    // monitor passes this test too, with the default of 10, because a --count of its own was
    // refused above.
    bool countOk = false;
    const int count = parser.value(countOption).toInt(&countOk);
    if (!countOk || count < 1 || count > 100000)
        return usageError("--count wants a whole number from 1 to 100000, not '" + parser.value(countOption).toStdString() + "'");
    bool intervalOk = false;
    const double interval = parser.value(intervalOption).toDouble(&intervalOk);
    if (!intervalOk || !std::isfinite(interval) || interval < 0 || interval > 3600)
        return usageError("--interval wants seconds from 0 to 3600, not '" + parser.value(intervalOption).toStdString() + "'");

    RouteReportRequest request;
    request.host = hostBoxText;
    // Values are laid over one another in order: the settings file's first, then --probe, then the
    // options in given. Assigning the settings later would wipe out what the command line asked
    // for.
    request.settings = settings->options.probeSettings();
    if (probe)
        request.settings.probe = *probe;
    ProbeOptionValues given;
    // Returns nullopt for an option that wasn't typed, which keeps "not given" apart from an empty
    // value. Only values that were really given can thus replace the settings file's.
    const auto valueOf = [&](const QCommandLineOption& option) -> std::optional<std::string> {
        if (!parser.isSet(option))
            return std::nullopt;
        return parser.value(option).trimmed().toStdString();
    };
    given.timeoutMs = valueOf(timeoutOption);
    given.firstHop = valueOf(firstHopOption);
    given.maxHops = valueOf(maxHopsOption);
    given.numeric = parser.isSet(numericOption);
    // The texts are handed over as typed, and applyProbeOptions does the checking. An empty string
    // means success; anything else is shown as a usage error before the first probe goes out.
    if (const std::string error = applyProbeOptions(request.settings, given); !error.empty())
        return usageError(error);
    request.count = monitor ? 0 : count;
    // Seconds become whole milliseconds by rounding: 0.25 gives 250, and 0.0004 gives 0. The range
    // test above keeps the result at 3,600,000 or less.
    request.interval = std::chrono::milliseconds(std::llround(interval * 1000.0));
    if (monitor) {
        // The monitor's alerts: the settings file's rules, the command line's over them for this
        // run.
        AlertRules rules = settings->options.alertRules();
        // Checks one limit against the range that belongs to its field, so the bounds in the
        // message are the bounds applied. On a bad value it fills error and returns before rules
        // is touched. The bounds are compared as int, so a negative number is still negative when
        // tested and isn't turned into a large one by the cast first.
        const auto alertValueOf = [&](const QCommandLineOption& option, AlertField field, const char* wants,
                                      std::string& error) {
            const ValueRange range = acceptedRange(field);
            bool ok = false;
            const int value = parser.value(option).trimmed().toInt(&ok);
            if (!ok || value < int(range.min) || value > int(range.max)) {
                error = "--" + option.names().first().toStdString() + " wants " + wants + " from " +
                        std::to_string(range.min) + " to " + std::to_string(range.max) + ", not '" +
                        parser.value(option).toStdString() + "'";
                return;
            }
            setAlertValue(rules, field, static_cast<uint32_t>(value));
        };
        std::string alertError;
        if (parser.isSet(alertOption))
            alertValueOf(alertOption, AlertField::SlowMs, "milliseconds", alertError);
        // Runs only if the first limit was accepted. When both are wrong, the user reads about
        // --alert-ms, and its message isn't overwritten by the second.
        if (alertError.empty() && parser.isSet(alertLossOption))
            alertValueOf(alertLossOption, AlertField::LossPercent, "a percentage", alertError);
        if (!alertError.empty())
            return usageError(alertError);
        MonitorOutputs alerts;
        alerts.rules = rules;
        if (parser.isSet(recordOption) && parser.isSet(noRecordOption))
            return usageError("--record and --no-record cannot be combined");
        // recordPath has three states. A given path is recorded into, an empty string stands for
        // the user's own recording, and no value at all, after --no-record, means that nothing is
        // recorded. An empty name after --record must therefore be refused here, or it would
        // quietly turn into the second state.
        if (parser.isSet(recordOption)) {
            alerts.recordPath = parser.value(recordOption).toStdString();
            if (alerts.recordPath->empty())
                return usageError("--record needs a file");
        } else if (!parser.isSet(noRecordOption)) {
            alerts.recordPath = std::string();  // the user's recording
        }
        // The endpoint starts before the monitor does, so an address that can't be had ends the
        // program at once and not after probing has begun. A badly written address is a usage
        // error, while a well-formed one that can't be opened returns kCannotProbe.
        if (parser.isSet(listenOption)) {
            std::string error;
            const std::optional<ListenAddress> listen = parseListenAddress(parser.value(listenOption).trimmed().toStdString(), error);
            if (!listen)
                return usageError(error);
            alerts.metrics = MetricsEndpoint::start(*listen, error);
            if (!alerts.metrics) {
                printError(error);
                return exitcode::kCannotProbe;
            }
            // The address as bound: with port 0 the only place the port is told.
            printError("metrics at http://" + alerts.metrics->address().text() + "/metrics");
        }
        // Both have to agree: --no-notify can silence the desktop for this run, but no option
        // turns notifications on against the settings file.
        alerts.desktop = settings->options.alertNotify() && !parser.isSet(noNotifyOption);
        MonitorRequest watch;
        // Hosts are added in the order of targets, one for each. The callback below depends on
        // this when it uses its index to look up what the user typed. The names are filed under
        // the host as it is probed, so an alert about an address can use the name the user knows.
        for (const std::string& host : targets) {
            const std::string entry = hostBoxTextFor(settings->hostEntries, host);
            watch.hosts.push_back(readHostBox(entry));
            alerts.names[watch.hosts.back()] = hostLabel(entry);
        }
        watch.settings = request.settings;
        watch.interval = request.interval;
        // The callback does for each host what explained does for a single one. That lambda is
        // tied to target, which here is just the last host given, so it can't be used for the
        // others.
        return runMonitorMode(watch, alerts, *format, parser.isSet(maskOption), g_stop, seams,
                              [&](size_t i, const std::string& error, bool nameUnresolved) {
                                  const bool typedHost = hostBoxTextFor(settings->hostEntries, targets[i]) == targets[i];
                                  return nameUnresolved && typedHost
                                             ? unknownNameText(targets[i], settings->hostEntries, error)
                                             : error;
                              });
    }
    // Declared outside the block so that it outlives Progress, whose destructor has to clear the
    // progress line before the report is written to standard output.
    RouteReport result;
    {
        Progress progress;
        result = runRouteReport(request, g_stop, [&](const std::string& text) { progress.show(text); }, seams);
    }
    // An interrupted run or a host that never answered still has a report worth reading, so only
    // kCannotProbe holds it back. The report comes first and the error after it, each on its own
    // stream, and the exit code is the outcome's in either case.
    const ReportOutcome outcome = routeReportOutcome(result);
    // A name that does not resolve or a probe that cannot be sent leaves nothing to show.
    if (outcome.exitCode != exitcode::kCannotProbe)
        std::cout << (parser.isSet(maskOption) ? formatMaskedReport(result, *format, reportMask(result))
                                               : formatReport(result, *format))
                  << std::flush;
    if (!outcome.error.empty())
        printError(explained(outcome.error, result.completion == kStatusDnsLookupFailed));
    return outcome.exitCode;
}

}  // namespace tarvelin
