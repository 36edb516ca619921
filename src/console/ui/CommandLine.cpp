// Parsing the command line and running the report modes on the console.
#include "console/ui/CommandLine.h"

#include "console/LinkTestVerb.h"
#include "console/ReportFormat.h"
#include "console/ReportVerb.h"
#include "console/RouteReport.h"
#include "probes/EchoSocket.h"
#include "probes/OwnerLookup.h"
#include "settings/SettingsStore.h"
#include "settings/SettingsWithoutWindow.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>

#include <poll.h>
#include <unistd.h>

namespace tarvelin {

namespace {

// Set by Ctrl-C (and SIGTERM); the runs look at it between their short waits.
std::atomic<bool> g_stop{false};
static_assert(std::atomic<bool>::is_always_lock_free, "read in a signal handler");

extern "C" void onStopSignal(int) { g_stop.store(true); }

void catchStopSignals()
{
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a terminal read ends at Ctrl-C
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void printError(const std::string& text) { std::cerr << "tarvelin: " << text << std::endl; }

int usageError(const std::string& text)
{
    printError(text);
    std::cerr << "Try 'tarvelin --help' for more information." << std::endl;
    return exitcode::kUsage;
}

// A progress line on standard error, only where a person watches it.
class Progress final {
public:
    Progress() : m_shown(::isatty(STDERR_FILENO) == 1) {}
    ~Progress() { clear(); }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void show(const std::string& text)
    {
        if (m_shown)
            std::cerr << '\r' << text << "\x1b[K" << std::flush;
    }
    void clear()
    {
        if (m_shown)
            std::cerr << "\r\x1b[K" << std::flush;
    }

private:
    bool m_shown;
};

// The Link Test's question on a terminal; No when stdin is not one, at end of input and at
// Ctrl-C.
bool askOnTerminal(const std::string& question)
{
    std::cerr << "\n" << question << " [y/N] " << std::flush;
    std::string line;
    while (!g_stop.load()) {
        pollfd in{STDIN_FILENO, POLLIN, 0};
        const int ready = ::poll(&in, 1, 100);
        if (ready < 0 && errno != EINTR)
            return false;
        if (ready <= 0)
            continue;
        char c = 0;
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n <= 0 || c == '\n')
            break;
        line += c;
    }
    const size_t first = line.find_first_not_of(" \t");
    return first != std::string::npos && (line[first] == 'y' || line[first] == 'Y');
}

SettingsWithoutWindow loadSettings(const QCommandLineParser& parser, const QCommandLineOption& settingsOption)
{
    const std::string path =
        parser.isSet(settingsOption) ? parser.value(settingsOption).toStdString() : settingsFilePath();
    return loadSettingsWithoutWindow(path);
}

}  // namespace

bool wantsCommandLineMode(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.substr(0, 2) == "--" || arg == "-h" || arg == "-v" || arg == "-?")
            return true;
    }
    return false;
}

int runCommandLineMode(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarvelin"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TARVELIN_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Network diagnostics for Myrefall players. Without options Tarvelin opens its window;\n"
        "--report and --link-test run without a window and print their results."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption reportOption(QStringLiteral("report"),
                                          QStringLiteral("Trace the route to <host> (or a game server's name), poll every hop and "
                                                         "print a report."),
                                          QStringLiteral("host"));
    const QCommandLineOption linkTestOption(QStringLiteral("link-test"),
                                            QStringLiteral("Run the Link Test on <server> (a host or a game server's name) "
                                                           "and print its grade and verdict."),
                                            QStringLiteral("server"));
    const QCommandLineOption formatOption(QStringLiteral("format"),
                                          QStringLiteral("Report format: text (default), csv or json."),
                                          QStringLiteral("format"), QStringLiteral("text"));
    const QCommandLineOption countOption(QStringLiteral("count"),
                                         QStringLiteral("Poll rounds of the report (default 10)."), QStringLiteral("n"),
                                         QStringLiteral("10"));
    const QCommandLineOption intervalOption(QStringLiteral("interval"),
                                            QStringLiteral("Seconds from one poll round to the next (default 1)."),
                                            QStringLiteral("seconds"), QStringLiteral("1"));
    const QCommandLineOption extendedOption(QStringLiteral("extended"),
                                            QStringLiteral("Link Test: run the extended diagnostics on a poor grade "
                                                           "without asking, and print the diagnostic report."));
    const QCommandLineOption maskOption(QStringLiteral("mask"),
                                        QStringLiteral("Report: mask your own addresses and names (your machine, your "
                                                       "home network, your line's first hop) to share the report."));
    const QCommandLineOption settingsOption(QStringLiteral("settings"),
                                            QStringLiteral("Read the settings from <file> instead of TARVELIN.INI "
                                                           "(never written in these modes)."),
                                            QStringLiteral("file"));
    const QCommandLineOption probeOption(QStringLiteral("probe"),
                                         QStringLiteral("Report: probe with icmp (default), udp:PORT or tcp:PORT, "
                                                        "the port the game uses."),
                                         QStringLiteral("kind"));
    for (const QCommandLineOption& option : {reportOption, linkTestOption, formatOption, countOption, intervalOption,
                                             probeOption, extendedOption, maskOption, settingsOption})
        parser.addOption(option);

    if (!parser.parse(QCoreApplication::arguments()))
        return usageError(parser.errorText().toStdString());
    if (parser.isSet(helpOption) || parser.isSet(QStringLiteral("help-all"))) {
        std::cout << parser.helpText().toStdString() << "\nExit codes: 0 done, 1 the host never answered or the "
                     "grade is poor, 2 usage,\n3 cannot probe (name does not resolve, no echo permission), 130 "
                     "interrupted.\nSee tarvelin(1).\n";
        return exitcode::kDone;
    }
    if (parser.isSet(versionOption)) {
        std::cout << "tarvelin " << TARVELIN_VERSION << "\n";
        return exitcode::kDone;
    }
    if (!parser.positionalArguments().isEmpty())
        return usageError("unexpected argument '" + parser.positionalArguments().first().toStdString() + "'");

    const bool report = parser.isSet(reportOption);
    const bool linkTest = parser.isSet(linkTestOption);
    if (report == linkTest)
        return usageError(report ? "--report and --link-test cannot be combined" : "give --report HOST or --link-test SERVER");
    if (report && parser.isSet(extendedOption))
        return usageError("--extended goes with --link-test");
    if (linkTest && (parser.isSet(formatOption) || parser.isSet(countOption) || parser.isSet(intervalOption) ||
                     parser.isSet(probeOption) || parser.isSet(maskOption)))
        return usageError("--format, --count, --interval, --probe and --mask go with --report");
    std::optional<ProbeKind> probe;
    if (parser.isSet(probeOption)) {
        probe = parseProbeKind(parser.value(probeOption).trimmed().toStdString());
        if (!probe)
            return usageError("--probe wants icmp, udp:PORT or tcp:PORT (PORT 1 to 65535), not '" +
                              parser.value(probeOption).toStdString() + "'");
    }

    catchStopSignals();
    // The echo backend the environment names (the benchmarks run both).
    EngineSeams seams;
    seams.backend = echoBackendFromEnvironment();
    seams.owners = systemOwnerLookup();  // each hop's network, in the background

    if (linkTest) {
        const std::string server = parser.value(linkTestOption).trimmed().toStdString();
        if (server.empty())
            return usageError("--link-test needs a server");
        const SettingsWithoutWindow settings = loadSettings(parser, settingsOption);
        ConsoleLinkTestRequest request;
        request.hostBoxText = hostBoxTextFor(settings.hostEntries, server);
        request.family = settings.options.probeSettings().family;
        request.probe = probeOfEntry(settings.hostEntries, request.hostBoxText).value_or(ProbeKind{});
        request.extended = parser.isSet(extendedOption);
        if (::isatty(STDIN_FILENO) == 1 && ::isatty(STDERR_FILENO) == 1)
            request.ask = askOnTerminal;
        ConsoleLinkTestResult result;
        {
            Progress progress;
            progress.show("Link Test of " + server + " ...");
            result = runConsoleLinkTest(request, g_stop, seams);
        }
        std::cout << formatLinkTestResult(result) << std::flush;
        const LinkTestOutcome outcome = consoleLinkTestOutcome(result);
        if (!outcome.error.empty())
            printError(outcome.error);
        return outcome.exitCode;
    }

    const std::string host = parser.value(reportOption).trimmed().toStdString();
    if (host.empty())
        return usageError("--report needs a host");
    const std::optional<ReportFormat> format = parseReportFormat(parser.value(formatOption).toStdString());
    if (!format)
        return usageError("unknown format '" + parser.value(formatOption).toStdString() + "' (text, csv or json)");
    bool countOk = false;
    const int count = parser.value(countOption).toInt(&countOk);
    if (!countOk || count < 1 || count > 100000)
        return usageError("--count wants a whole number from 1 to 100000, not '" + parser.value(countOption).toStdString() + "'");
    bool intervalOk = false;
    const double interval = parser.value(intervalOption).toDouble(&intervalOk);
    if (!intervalOk || !std::isfinite(interval) || interval < 0 || interval > 3600)
        return usageError("--interval wants seconds from 0 to 3600, not '" + parser.value(intervalOption).toStdString() + "'");
    const SettingsWithoutWindow settings = loadSettings(parser, settingsOption);

    RouteReportRequest request;
    request.host = hostBoxTextFor(settings.hostEntries, host);
    request.settings = settings.options.probeSettings();
    if (probe)
        request.settings.probe = *probe;
    request.count = count;
    request.interval = std::chrono::milliseconds(std::llround(interval * 1000.0));
    RouteReport result;
    {
        Progress progress;
        result = runRouteReport(request, g_stop, [&](const std::string& text) { progress.show(text); }, seams);
    }
    const ReportOutcome outcome = routeReportOutcome(result);
    // A name that does not resolve or a probe that cannot be sent leaves nothing to show.
    if (outcome.exitCode != exitcode::kCannotProbe)
        std::cout << (parser.isSet(maskOption) ? formatMaskedReport(result, *format, reportMask(result))
                                               : formatReport(result, *format))
                  << std::flush;
    if (!outcome.error.empty())
        printError(outcome.error);
    return outcome.exitCode;
}

}  // namespace tarvelin
