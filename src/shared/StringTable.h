// Every text of the program in one place: the numbered string table (ids as the program has
// always used them: column titles, option keys, file and section names, game servers, rating
// entries, status codes, tooltips, addresses) and the fixed texts that carry no number.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace tarvelin {

// The entry with that id, or an empty view when the table has none (check hasString).
std::string_view loadString(int id);
bool hasString(int id);

// Message of a StatusCode: the entry whose id equals the code, empty when there is none.
inline std::string_view statusMessage(unsigned code) { return loadString(static_cast<int>(code)); }

// Fills a template that holds %s, %d, %u or %% markers, in the order given. Used for the
// table's format templates so that a host name can never be read as a format directive.
std::string formatText(std::string_view templ, std::initializer_list<std::string_view> args);

namespace sid {  // string ids with a meaning of their own
inline constexpr int kColumnTitleFirst = 1;      // 1..10 (9: the list's jitter, 10: its network)
inline constexpr int kOptionKeyFirst = 100;      // 100..112
inline constexpr int kIniFileName = 150;
inline constexpr int kSectionHosts = 151;
inline constexpr int kSectionOptions = 152;
inline constexpr int kSectionColumns = 153;
inline constexpr int kSectionGameServers = 154;
inline constexpr int kGameServerFirst = 1000;    // 1000, 1001, ... until the first missing id
inline constexpr int kRatingFirst = 2000;        // 2000 + rating, 0..6
inline constexpr int kExtendedOffer = 2050;
inline constexpr int kReportIntro = 2051;
inline constexpr int kReportRoute = 2052;
inline constexpr int kWhoisServer = 10000;
inline constexpr int kTooltipFirst = 20000;      // 20000..20005
inline constexpr int kWebSite = 30000;
}  // namespace sid

namespace text {  // fixed texts without a number
inline constexpr std::string_view kMainCaption = "Myrefall Trace Utility";
inline constexpr std::string_view kStartMessage = "Tarvelin started.  Press \"Link Test\" to begin.";
inline constexpr std::string_view kUnknownHost = "* Unknown Host *";

// Ping
inline constexpr std::string_view kPinging = "Pinging ...";
inline constexpr std::string_view kPingSuccess = "Ping Success";
inline constexpr std::string_view kPingError = "Ping error";
inline constexpr std::string_view kPingRow = "%s \t%s \t \t%dms";
// Traceroute
inline constexpr std::string_view kTraceFailed = "Traceroute failed...";
inline constexpr std::string_view kTraceRunning = "Performing traceroute ...";
inline constexpr std::string_view kTraceSuccessful = "Traceroute successful";
inline constexpr std::string_view kTraceAborting = "Aborting Traceroute, standby ...";
inline constexpr std::string_view kHopRow = "%s \t%s \t%d\t%dms";
// DNS lookup and WHOIS
inline constexpr std::string_view kDnsRunning = "Performing DNS lookup ...";
inline constexpr std::string_view kDnsFailed = "DNS lookup failed";
inline constexpr std::string_view kDnsSuccessful = "DNS lookup successful";
inline constexpr std::string_view kDnsRow = "%s \t%s ";
inline constexpr std::string_view kWhoisRunning = "Getting information on %s ...";
inline constexpr std::string_view kWhoisSuccessful = "Query successful";
inline constexpr std::string_view kWhoisQuery = "WHOIS %s\r\n";
// Polling
inline constexpr std::string_view kPollHalted = "Continuous ping halted";
inline constexpr std::string_view kPollPinging = "Pinging %s...";
// Link Test
inline constexpr std::string_view kVerdict = "Link to %s is %s.  ";
inline constexpr std::string_view kLinkTestCaption = "Link Test Results";
inline constexpr std::string_view kLinkTestStopped = "Link Test stopped";
inline constexpr std::string_view kLinkTestTraceTooLong = "Link Test stopped: the traceroute did not end in time.";
inline constexpr std::string_view kLinkTestPollTooLong = "Link Test stopped: polling did not end in time.";
inline constexpr std::string_view kLinkTestInternalError = "Link Test stopped after an internal error.";
inline constexpr std::string_view kStopTestTooltip = "Stop the running Link Test";
// The box in simple mode when the basic test cannot start; %s is the server's name.
inline constexpr std::string_view kLinkTestNoName =
    "The Link Test could not reach %s: the server name was not found.\n\n"
    "Check that this computer is connected to the Internet and that the server name is "
    "spelled correctly.";
inline constexpr std::string_view kLinkTestNoPermission =
    "The Link Test could not test %s: this computer does not allow Tarvelin to send echo "
    "requests (ping).\n\n"
    "Ask the administrator of this computer to include your group in the system's "
    "net.ipv4.ping_group_range setting (sysctl), then try again.";
// %s: the server's name, then the Ping's outcome ("Request timed out").
inline constexpr std::string_view kLinkTestNoReply =
    "The Link Test could not reach %s: it did not answer (%s).\n\n"
    "Check that this computer is connected to the Internet, that the server name is right and "
    "that the server is up. A firewall may also block echo requests (ping).";
inline constexpr std::string_view kReportHeader = "%d|support@%s|";
inline constexpr std::string_view kMailSubject = "Tarvelin Link Diagnostics";
inline constexpr std::string_view kResultsCaption = "Extended Link Diagnostics Results";
inline constexpr std::string_view kResultsTop =
    "Communicating with the following hosts along the route to %s yielded results that were "
    "below average or worse.  Right-click any host in the list to get more information about it.";
inline constexpr std::string_view kResultsHops =
    "You may also have been given an unsatisfactory rating because %d hosts were used to route "
    "the information to the destination.";
// HostBox: its edit field's menu item that takes the typed host out of the list
inline constexpr std::string_view kForgetHost = "&Remove from History";
// Row menu and host information window
inline constexpr std::string_view kMenuPoll = "&Poll...";
inline constexpr std::string_view kMenuStopPoll = "&Stop Polling...";
inline constexpr std::string_view kMenuWhois = "&Who is %s ?";
inline constexpr std::string_view kMenuTimeline = "Show &timeline";
inline constexpr std::string_view kMenuCopyShared = "Copy for &sharing";
inline constexpr std::string_view kHostInfoCaption = "Extended Information";
inline constexpr std::string_view kReportCaption = "Link Diagnostics Report";  // the report in that window
inline constexpr std::string_view kCopyToClipboard = "&Copy to Clipboard";
inline constexpr std::string_view kClose = "&Close";
// About box
inline constexpr std::string_view kAboutCaption = "About Tarvelin";
// With the program's version, the one --version prints.
inline constexpr std::string_view kAboutVersion = "Tarvelin   Ver. %s";
// Options dialog
inline constexpr std::string_view kOptionsCaption = "Ping/Traceroute Options";
}  // namespace text

}  // namespace tarvelin
