// The DiagnosticReport: "hop figure|recipient|body" in one text. The body explains the report,
// names the basic test's rating, gives the route and ends with the hop table.
#pragma once

#include "diagnosis/Diagnosis.h"
#include "results/ResultRow.h"
#include "shared/ProbeKind.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

class CancelSignal;
class NameService;

// The report never grows past the 32767-byte block it was made for (terminator included).
inline constexpr size_t kMaxReportLength = 32766;

// Report column widths in dialog units, columns 0..7; 0 drops a column from the hop table.
inline constexpr int kReportColumnWidths[8] = {90, 47, 14, 0, 26, 26, 0, 0};

// This machine's end of the route: the source address of a route to the tested host, and that
// address's reverse name (empty when it has none).
struct LocalEnd {
    std::optional<IpAddress> address;  // of the destination's family; none when no route leads there
    std::string reverseName;
};

// The local address the routing table picks to reach destination (either family): a UDP socket
// connected there is bound to it; nothing is sent. None when no route leads there.
std::optional<IpAddress> sourceAddressTowards(const IpAddress& destination);

// Asks the routing table which local address reaches destination (either family): a UDP socket
// connected there is bound to it; nothing is sent. Then looks that address's name up with names
// (null: the system's resolver); a fired cancel leaves it without a name.
LocalEnd findLocalEnd(const IpAddress& destination, NameService* names = nullptr, const CancelSignal* cancel = nullptr);

// The support domain of a reverse name: its last two labels; a name with one dot or none is
// used whole. Empty when the name is not a plain host name (letters, digits, "-", "_", dots),
// so that nothing from a reverse lookup can widen the recipient.
std::string supportDomain(std::string_view reverseName);

// Composes the report from the results (all hops, before weeding): header with hopFigure and
// "support@" the support domain (an empty recipient when there is no domain), string 2051 with
// the rating name, string 2052 with the route, then the hop table under the report column
// widths. With a diagnosis of the same rows, a "Finding:" paragraph follows the introduction and
// the hop table gets a column with each hop's finding.
// The probes the route was measured with are named after the route line, then when the test
// ran and, when the trace began past hop 1, that the hops before it were not probed.
struct ReportStamp {
    std::optional<int64_t> unixMs;  // when the test ran; none: no date line
    int utcOffsetMinutes = 0;       // the player's local time's offset from UTC then
    int firstHop = 1;               // the first hop traced
};
std::string composeReport(const std::vector<ResultRow>& rows, int hopFigure, std::string_view ratingName,
                          const LocalEnd& local, const Diagnosis* diagnosis = nullptr, const ProbeKind& probe = {},
                          const ReportStamp& stamp = {});

// "Date: 2026-12-18 14:05:09 +0100": the local time and its offset from UTC.
std::string reportDateLine(int64_t unixMs, int utcOffsetMinutes);
// The offset from UTC of this machine's local time at unixMs, in minutes.
int localUtcOffsetMinutes(int64_t unixMs);

// The report's "Finding:" paragraph: the finding sentence, the hop where the trouble begins and
// the hops that only answer tests slowly, in lines of at most 76 characters, then an empty line.
std::string findingParagraph(const Diagnosis& diagnosis);

// The three fields of a report. A text without "|" has no header: its hop figure is 0, it has
// no recipient, and all of it is the body.
struct ReportParts {
    bool hasHeader = false;
    int hopFigure = 0;
    std::string_view recipient;
    std::string_view body;
};
ReportParts parseReport(std::string_view report);

}  // namespace tarvelin
