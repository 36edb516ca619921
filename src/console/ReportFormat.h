// The report mode's output formats: an aligned text table for people, CSV and JSON for scripts.
// Plain functions over a RouteReport; every format reads the same column table, so a new figure
// is one more entry there.
#pragma once

#include "console/RouteReport.h"
#include "results/RouteMask.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tarvelin {

enum class ReportFormat { Text, Csv, Json };

// "text", "csv" or "json"; none for anything else.
std::optional<ReportFormat> parseReportFormat(std::string_view name);

// One figure of a hop: nothing (a silent hop's figures, a figure not measured yet), a count or
// a time, a percentage, or a text.
using ReportValue = std::variant<std::monostate, int64_t, double, std::string>;

// A column of the hop table as every format shows it.
struct ReportColumn {
    std::string_view title;    // header of the text table and of the CSV file
    std::string_view jsonKey;  // key in a hop's JSON object
    bool numeric;              // right-aligned in the text table
    ReportValue (*value)(const ResultRow& row);
    // The text table's cell when it differs from the value (names as the window shows them).
    std::string (*windowText)(const ResultRow& row);
};

// The columns in their order: hop, host, address, loss, sent, received, last, average, best,
// worst, jitter, then the network's AS number and name (shown in the text table once any hop
// has a network). CSV and JSON add the source that found the network ("AS Source", asSource).
const std::vector<ReportColumn>& reportColumns();

std::string formatReportText(const RouteReport& report);
// RFC 4180: a header row, CRLF line ends, fields with a comma, quote or line break quoted.
std::string formatReportCsv(const RouteReport& report);
// The schema is described in docs/report-json.md.
std::string formatReportJson(const RouteReport& report);
std::string formatReport(const RouteReport& report, ReportFormat format);
// The report made fit to share (--mask): the player's own addresses and names replaced by the
// mask's placeholders in every field and in the finished text; figures, hop numbers, the other
// hops and every network stay.
std::string formatMaskedReport(const RouteReport& report, ReportFormat format, const RouteMask& mask);
// The mask of a report: its hops, the source address it was measured from and this machine's
// host name.
RouteMask reportMask(const RouteReport& report);

// One CSV field as RFC 4180 wants it.
std::string csvField(std::string_view text);
// Text from outside (host names) made safe for a terminal: C0 and C1 control characters and DEL,
// which could move the cursor or send escape sequences, become U+FFFD. Takes valid UTF-8.
std::string terminalText(std::string_view text);

// The message of a trace's completion code ("Traceroute successful" for 0).
std::string completionMessage(uint16_t code);

}  // namespace tarvelin
