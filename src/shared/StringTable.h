// Every text of the program in one place: the numbered string table (ids as the program has
// always used them: column titles, option keys, file and section names, game servers, rating
// entries, status codes, tooltips, addresses) and the fixed texts that carry no number.
#pragma once

#include "shared/TextCatalog.h"

#include <initializer_list>
#include <string>
#include <string_view>

namespace tarvelin {

// The entry with that id, or an empty view when the table has none (check hasString).
std::string_view loadString(int id);
bool hasString(int id);

// Message of a StatusCode: the entry whose id equals the code, empty when there is none.
inline std::string_view statusMessage(unsigned code) { return loadString(static_cast<int>(code)); }

// A text of the table or one of the fixed texts below as the catalog shows it: the marked ones
// (TARVELIN_TR_NOOP, context "StringTable") in the user's language, any other as it is.
std::string tableText(const TextCatalog& texts, std::string_view english);
inline std::string statusMessage(unsigned code, const TextCatalog& texts)
{
    return tableText(texts, statusMessage(code));
}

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

namespace text {  // fixed texts without a number; the marked ones are shown in the user's language
inline constexpr std::string_view kMainCaption = TARVELIN_TR_NOOP("StringTable", "Myrefall Trace Utility");
inline constexpr std::string_view kStartMessage = TARVELIN_TR_NOOP("StringTable",
    "Tarvelin started.  Press \"Link Test\" to begin.");
inline constexpr std::string_view kUnknownHost = TARVELIN_TR_NOOP("StringTable", "* Unknown Host *");

// Ping
inline constexpr std::string_view kPinging = TARVELIN_TR_NOOP("StringTable", "Pinging ...");
inline constexpr std::string_view kPingSuccess = TARVELIN_TR_NOOP("StringTable", "Ping Success");
inline constexpr std::string_view kPingError = TARVELIN_TR_NOOP("StringTable", "Ping error");
inline constexpr std::string_view kPingRow = "%s \t%s \t \t%dms";
// Traceroute
inline constexpr std::string_view kTraceFailed = TARVELIN_TR_NOOP("StringTable", "Traceroute failed...");
inline constexpr std::string_view kTraceRunning = TARVELIN_TR_NOOP("StringTable", "Performing traceroute ...");
inline constexpr std::string_view kTraceSuccessful = TARVELIN_TR_NOOP("StringTable", "Traceroute successful");
inline constexpr std::string_view kTraceAborting = TARVELIN_TR_NOOP("StringTable", "Aborting Traceroute, standby ...");
inline constexpr std::string_view kHopRow = "%s \t%s \t%d\t%dms";
// DNS lookup and WHOIS
inline constexpr std::string_view kDnsRunning = TARVELIN_TR_NOOP("StringTable", "Performing DNS lookup ...");
inline constexpr std::string_view kDnsFailed = TARVELIN_TR_NOOP("StringTable", "DNS lookup failed");
inline constexpr std::string_view kDnsSuccessful = TARVELIN_TR_NOOP("StringTable", "DNS lookup successful");
inline constexpr std::string_view kDnsRow = "%s \t%s ";
inline constexpr std::string_view kWhoisRunning = TARVELIN_TR_NOOP("StringTable", "Getting information on %s ...");
inline constexpr std::string_view kWhoisSuccessful = TARVELIN_TR_NOOP("StringTable", "Query successful");
inline constexpr std::string_view kWhoisQuery = "WHOIS %s\r\n";
// Polling
inline constexpr std::string_view kPollHalted = TARVELIN_TR_NOOP("StringTable", "Continuous ping halted");
inline constexpr std::string_view kPollPinging = TARVELIN_TR_NOOP("StringTable", "Pinging %s...");
// Link Test
inline constexpr std::string_view kVerdict = TARVELIN_TR_NOOP("StringTable", "Link to %s is %s.  ");
inline constexpr std::string_view kLinkTestCaption = TARVELIN_TR_NOOP("StringTable", "Link Test Results");
inline constexpr std::string_view kLinkTestStopped = TARVELIN_TR_NOOP("StringTable", "Link Test stopped");
inline constexpr std::string_view kLinkTestTraceTooLong = TARVELIN_TR_NOOP("StringTable",
    "Link Test stopped: the traceroute did not end in time.");
inline constexpr std::string_view kLinkTestPollTooLong = TARVELIN_TR_NOOP("StringTable",
    "Link Test stopped: polling did not end in time.");
inline constexpr std::string_view kLinkTestInternalError = TARVELIN_TR_NOOP("StringTable",
    "Link Test stopped after an internal error.");
inline constexpr std::string_view kStopTestTooltip = TARVELIN_TR_NOOP("StringTable", "Stop the running Link Test");
// The box in simple mode when the basic test cannot start; %s is the server's name.
inline constexpr std::string_view kLinkTestNoName = TARVELIN_TR_NOOP("StringTable",
    "The Link Test could not reach %s: the server name was not found.\n\n"
    "Check that this computer is connected to the Internet and that the server name is "
    "spelled correctly.");
inline constexpr std::string_view kLinkTestNoPermission = TARVELIN_TR_NOOP("StringTable",
    "The Link Test could not test %s: this computer does not allow Tarvelin to send echo "
    "requests (ping).\n\n"
    "Ask the administrator of this computer to include your group in the system's "
    "net.ipv4.ping_group_range setting (sysctl), then try again.");
// %s: the server's name, then the Ping's outcome ("Request timed out").
inline constexpr std::string_view kLinkTestNoReply = TARVELIN_TR_NOOP("StringTable",
    "The Link Test could not reach %s: it did not answer (%s).\n\n"
    "Check that this computer is connected to the Internet, that the server name is right and "
    "that the server is up. A firewall may also block echo requests (ping).");
inline constexpr std::string_view kReportHeader = "%d|support@%s|";
inline constexpr std::string_view kMailSubject = "Tarvelin Link Diagnostics";
inline constexpr std::string_view kResultsCaption = TARVELIN_TR_NOOP("StringTable",
    "Extended Link Diagnostics Results");
inline constexpr std::string_view kResultsTop = TARVELIN_TR_NOOP("StringTable",
    "Communicating with the following hosts along the route to %s yielded results that were "
    "below average or worse.  Right-click any host in the list to get more information about it.");
inline constexpr std::string_view kResultsHops = TARVELIN_TR_NOOP("StringTable",
    "You may also have been given an unsatisfactory rating because %d hosts were used to route "
    "the information to the destination.");
// HostBox: its edit field's menu item that takes the typed host out of the list
inline constexpr std::string_view kForgetHost = TARVELIN_TR_NOOP("StringTable", "&Remove from History");
// Row menu and host information window
inline constexpr std::string_view kMenuPoll = TARVELIN_TR_NOOP("StringTable", "&Poll...");
inline constexpr std::string_view kMenuStopPoll = TARVELIN_TR_NOOP("StringTable", "&Stop Polling...");
inline constexpr std::string_view kMenuWhois = TARVELIN_TR_NOOP("StringTable", "&Who is %s ?");
inline constexpr std::string_view kMenuTimeline = TARVELIN_TR_NOOP("StringTable", "Show &timeline");
inline constexpr std::string_view kMenuCopyShared = TARVELIN_TR_NOOP("StringTable", "Copy for &sharing");
inline constexpr std::string_view kHostInfoCaption = TARVELIN_TR_NOOP("StringTable", "Extended Information");
inline constexpr std::string_view kReportCaption = TARVELIN_TR_NOOP("StringTable",
    "Link Diagnostics Report");  // the report in that window
inline constexpr std::string_view kCopyToClipboard = TARVELIN_TR_NOOP("StringTable", "&Copy to Clipboard");
inline constexpr std::string_view kClose = TARVELIN_TR_NOOP("StringTable", "&Close");
// About box
inline constexpr std::string_view kAboutCaption = TARVELIN_TR_NOOP("StringTable", "About Tarvelin");
// With the program's version, the one --version prints.
inline constexpr std::string_view kAboutVersion = TARVELIN_TR_NOOP("StringTable", "Tarvelin   Ver. %s");
// Options dialog
inline constexpr std::string_view kOptionsCaption = TARVELIN_TR_NOOP("StringTable", "Ping/Traceroute Options");
}  // namespace text

}  // namespace tarvelin
