// Text, CSV and JSON of a RouteReport.
#include "console/ReportFormat.h"

#include "probes/NameService.h"
#include "results/CellText.h"
#include "results/Columns.h"
#include "results/TableExport.h"
#include "shared/OutsideText.h"
#include "shared/StringTable.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace tarvelin {

namespace {

// A polled row's figures; a silent hop has none, and a row not polled yet only its counts.
bool measured(const ResultRow& row) { return !row.silent; }

// A silent hop gets an empty value instead of 0, so a report does not pass it off as measured; it
// becomes blank in CSV and null in JSON.
ReportValue countOf(const ResultRow& row, uint32_t count)
{
    if (!measured(row))
        return {};
    return static_cast<int64_t>(count);
}

// A round-trip time in milliseconds with one decimal, from the microseconds measured (the
// window's list shows whole milliseconds; a report is read beside tools that print tenths).
ReportValue tenthsOf(std::optional<double> micros)
{
    if (!micros)
        return {};
    // Rounds to whole tenths and then scales: 12345 microseconds make 123.45, rounded to 123,
    // which is 12.3 ms.
    return std::round(*micros / 100.0) / 10.0;
}

ReportValue lastOf(const ResultRow& row)
{
    if (row.silent || !row.micros.last)
        return {};
    return tenthsOf(*row.micros.last);
}

ReportValue averageOf(const ResultRow& row)
{
    // No answers means no average, and the test also keeps the division away from zero. A total of
    // 30000 microseconds over 2 answers gives 15.0 ms.
    if (row.silent || row.counts.received == 0)
        return {};
    return tenthsOf(static_cast<double>(row.micros.total) / static_cast<double>(row.counts.received));
}

ReportValue bestOf(const ResultRow& row)
{
    if (!row.hasBestWorst || row.micros.best == RowCounts::kNoBest)
        return {};
    return tenthsOf(row.micros.best);
}

ReportValue worstOf(const ResultRow& row)
{
    // Looks at best on purpose: kNoBest marks that no best time is held, and worst is reported
    // only together with a best.
    if (!row.hasBestWorst || row.micros.best == RowCounts::kNoBest)
        return {};
    return tenthsOf(row.micros.worst);
}

// Loss with one decimal, from the counts (the window's list truncates to whole percents; a
// report is read beside other tools that keep the decimal).
ReportValue lossOf(const ResultRow& row)
{
    if (!measured(row) || row.counts.sent == 0)
        return {};
    // The counts are unsigned, so the minimum keeps more answers than probes from wrapping to a
    // huge loss; that case gives 0. With 3 sent and 2 received, 333.3 rounds to 333, hence 33.3
    // percent.
    const double lost = static_cast<double>(row.counts.sent - std::min(row.counts.received, row.counts.sent));
    return std::round(1000.0 * lost / static_cast<double>(row.counts.sent)) / 10.0;
}

// The order here is the column order of the text and CSV reports and the key order of each JSON
// hop. The last member, when set, gives the text report its own wording; otherwise the value is
// printed. New entries shift the CSV columns after them.
const std::vector<ReportColumn> kColumns = {
    {"Hop", "hop", true, [](const ResultRow& r) -> ReportValue { return static_cast<int64_t>(r.hop); }, nullptr},
    {"Host", "host",  false,
     [](const ResultRow& r) -> ReportValue {
         if (r.hostName.empty())
             return {};
         return r.hostName;
     },
     [](const ResultRow& r) { return hostNameText(r); }},
    {"Address", "address", false,
     [](const ResultRow& r) -> ReportValue {
         // An unspecified address still counts as a value when the row has a placeholder to show
         // in its place.
         if (r.silent || (r.address.isUnspecified() && r.addressPlaceholder.empty()))
             return {};
         return addressText(r);
     },
     [](const ResultRow& r) { return addressText(r); }},
    {"Loss%", "lossPercent", true, lossOf, nullptr},
    {"Sent", "sent", true, [](const ResultRow& r) { return countOf(r, r.counts.sent); }, nullptr},
    {"Recv", "received", true, [](const ResultRow& r) { return countOf(r, r.counts.received); }, nullptr},
    {"Last", "lastMs", true, lastOf, nullptr},
    {"Avg", "averageMs", true, averageOf, nullptr},
    {"Best", "bestMs", true, bestOf, nullptr},
    {"Worst", "worstMs", true, worstOf, nullptr},
    // One decimal, as the window's Jitter column shows it.
    {"Jitter", "jitterMs", true,
     [](const ResultRow& r) -> ReportValue {
         if (r.silent || !r.jitterMs)
             return {};
         // Already in milliseconds, unlike the times above, so only the rounding is needed: 1.26
         // becomes 1.3.
         return std::round(10.0 * *r.jitterMs) / 10.0;
     },
     nullptr},
    // The network's owner, after the figures: null until its lookup found it.
    {"AS", "asn", true,
     [](const ResultRow& r) -> ReportValue {
         if (!r.owner)
             return {};
         return static_cast<int64_t>(r.owner->asn);
     },
     nullptr},
    {"AS Name", "asName", false,
     [](const ResultRow& r) -> ReportValue {
         // An owner can be known by number without a name; then only this column is empty.
         if (!r.owner || r.owner->asName.empty())
             return {};
         return r.owner->asName;
     },
     nullptr},
};

// Matches on the JSON keys, so renaming them in kColumns means changing them here too.
bool isNetworkColumn(const ReportColumn& c) { return c.jsonKey == "asn" || c.jsonKey == "asName"; }

bool anyNetwork(const RouteReport& report)
{
    return std::any_of(report.hops.begin(), report.hops.end(), [](const ResultRow& r) { return r.owner.has_value(); });
}

// Which source found the hop's network: "DNS", "offline database"; none without a network.
ReportValue ownerSourceOf(const ResultRow& row)
{
    if (!row.owner)
        return {};
    return ownerSourceText(row.owner->source);
}

// Integers print without decimals and times always with one, so 12 ms reads 12.0 and the columns
// line up. An empty value gives an empty string.
std::string plainText(const ReportValue& v)
{
    if (const auto* i = std::get_if<int64_t>(&v))
        return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&v)) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.1f", *d);
        return buffer;
    }
    if (const auto* s = std::get_if<std::string>(&v))
        return *s;
    return {};
}

// Numbers stay JSON numbers instead of formatted text, and an empty value becomes null, so a
// reader can tell a missing figure from 0.
nlohmann::ordered_json jsonOf(const ReportValue& v)
{
    if (const auto* i = std::get_if<int64_t>(&v))
        return *i;
    if (const auto* d = std::get_if<double>(&v))
        return *d;
    if (const auto* s = std::get_if<std::string>(&v))
        return *s;
    return nullptr;
}

// Characters a terminal gives a column: UTF-8 lead bytes (names were made valid UTF-8).
size_t displayWidth(std::string_view text)
{
    // Skips continuation bytes, which have the form 10xxxxxx, so a two-byte accented letter counts
    // as one. Padding by byte length would push the following columns out of line.
    return static_cast<size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

// The match is exact and case-sensitive; an unknown name gives none, and the caller has to handle
// it.
std::optional<ReportFormat> parseReportFormat(std::string_view name)
{
    if (name == "text")
        return ReportFormat::Text;
    if (name == "csv")
        return ReportFormat::Csv;
    if (name == "json")
        return ReportFormat::Json;
    return std::nullopt;
}

const std::vector<ReportColumn>& reportColumns() { return kColumns; }

std::string completionMessage(uint16_t code)
{
    return code == 0 ? std::string(text::kTraceSuccessful) : std::string(statusMessage(code));
}

// Line feeds, tabs and escape are replaced as well, so text of several lines must be split before
// it comes here.
std::string terminalText(std::string_view text)
{
    static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) {
            out += kReplacement;
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            out += kReplacement;  // U+0080..U+009F, the C1 controls
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string formatReportText(const RouteReport& report)
{
    // The network columns show once any hop has a network.
    std::vector<ReportColumn> columns;
    const bool networks = anyNetwork(report);
    for (const ReportColumn& c : reportColumns())
        if (networks || !isNetworkColumn(c))
            columns.push_back(c);
    std::vector<std::vector<std::string>> lines;
    lines.emplace_back();
    for (const ReportColumn& c : columns)
        lines.back().emplace_back(c.title);
    for (const ResultRow& row : report.hops) {
        lines.emplace_back();
        // Cleaned before the widths are taken, so that the padding is worked out from what is
        // really printed.
        for (const ReportColumn& c : columns)
            lines.back().push_back(terminalText(c.windowText ? c.windowText(row) : plainText(c.value(row))));
    }
    // The title line takes part too, so a column is never narrower than its heading.
    std::vector<size_t> widths(columns.size(), 0);
    for (const auto& line : lines)
        for (size_t i = 0; i < line.size(); ++i)
            widths[i] = std::max(widths[i], displayWidth(line[i]));

    std::string out = "Route to " + terminalText(hostNameCell(report.target)) +
                      (report.masked ? " (your own addresses and names masked)" : "") + "\n";
    out += "Start: " + report.started + "\n";
    out += "Probe: " + probeKindDescription(report.settings.probe) + "\n";
    for (const auto& line : lines) {
        std::string text;
        for (size_t i = 0; i < line.size(); ++i) {
            // Cannot go below zero, because each width is the maximum over these same cells.
            const std::string pad(widths[i] - displayWidth(line[i]), ' ');
            if (i > 0)
                text += "  ";
            text += columns[i].numeric ? pad + line[i] : line[i] + pad;
        }
        // A left-aligned last column would otherwise leave its padding at the end of the line.
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        out += text + "\n";
    }
    out += "End:   " + report.ended + "\n";
    out += completionMessage(report.completion) + "; " + std::to_string(report.rounds) + " of " +
           std::to_string(report.settings.count) + " rounds" + (report.interrupted ? ", interrupted" : "") +
           "; times in ms\n";
    // Left out when there are no sources to name.
    if (const std::string sources = ownerSourcesText(report.hops); !sources.empty())
        out += "Networks from " + terminalText(sources) + "\n";
    return out;
}

// Quotes only fields that need it and doubles the quotes inside, so a"b becomes "a""b". Line
// breaks may stay inside a quoted field.
std::string csvField(std::string_view text)
{
    if (text.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(text);
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string formatReportCsv(const RouteReport& report)
{
    std::string out;
    const std::vector<ReportColumn>& columns = reportColumns();
    // All columns are written even when no hop has a network, unlike the text report, so that a
    // column's place does not depend on the route.
    for (size_t i = 0; i < columns.size(); ++i)
        out += (i > 0 ? "," : "") + csvField(columns[i].title);
    // Last, so that scripts reading the columns by place find them where they were.
    out += ",AS Source,Probe\r\n";
    // The same for every row, so it is escaped once before the loop.
    const std::string probe = csvField(probeKindText(report.settings.probe));
    for (const ResultRow& row : report.hops) {
        for (size_t i = 0; i < columns.size(); ++i)
            out += (i > 0 ? "," : "") + csvField(plainText(columns[i].value(row)));
        out += "," + csvField(plainText(ownerSourceOf(row))) + "," + probe + "\r\n";
    }
    return out;
}

// Uses the ordered JSON type so that keys come out in the order written here; the plain type would
// sort them by name.
std::string formatReportJson(const RouteReport& report)
{
    using json = nlohmann::ordered_json;
    const ReportSettings& s = report.settings;
    json hops = json::array();
    for (const ResultRow& row : report.hops) {
        json hop = json::object();
        for (const ReportColumn& c : reportColumns())
            hop[std::string(c.jsonKey)] = jsonOf(c.value(row));
        // Lets a reader tell a hop that stayed silent from one whose figures are null for another
        // reason.
        hop["silent"] = row.silent;
        hop["asSource"] = jsonOf(ownerSourceOf(row));
        hops.push_back(std::move(hop));
    }
    // Names go in without terminalText, since the JSON writer escapes control characters itself.
    // The interval is divided by 1000, so a count of 2500 is written as 2.5 seconds.
    const json doc = {
        {"program", "Tarvelin"},
        {"version", TARVELIN_VERSION},
        {"target", report.target},
        {"start", report.started},
        {"end", report.ended},
        {"completion", {{"code", report.completion}, {"message", completionMessage(report.completion)}}},
        {"reached", report.completion == 0},
        {"interrupted", report.interrupted},
        {"masked", report.masked},
        {"rounds", report.rounds},
        {"probe", probeKindText(s.probe)},
        {"settings",
         {{"timeoutMs", s.timeoutMs},
          {"attempts", s.attempts},
          {"firstHop", s.firstHop},
          {"maxHops", s.maxHops},
          {"ttl", s.ttl},
          {"dataSize", s.dataSize},
          {"reverseLookups", s.reverseLookups},
          {"count", s.count},
          {"intervalSeconds", static_cast<double>(s.interval.count()) / 1000.0}}},
        {"hops", std::move(hops)},
    };
    // Names from reverse lookups were made valid UTF-8; replace keeps a stray byte from aborting.
    return doc.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

std::string formatMaskedReport(const RouteReport& report, ReportFormat format, const RouteMask& mask)
{
    // Works on a copy, so the caller's report keeps its real addresses. The flag is set before
    // formatting because the text heading and the JSON both state it.
    RouteReport masked = report;
    masked.masked = true;
    for (ResultRow& row : masked.hops)
        row = mask.maskedRow(row);
    // The free-text pass catches what the fields do not hold alone (a name inside another).
    return mask.maskText(formatReport(masked, format));
}

RouteMask reportMask(const RouteReport& report)
{
    // Built from the unmasked hops, so it must be made before any row is replaced.
    return RouteMask(report.hops, report.source, localHostName());
}

std::string formatReport(const RouteReport& report, ReportFormat format)
{
    switch (format) {
    case ReportFormat::Csv:
        return formatReportCsv(report);
    case ReportFormat::Json:
        return formatReportJson(report);
    // Text leaves the switch for the return below, which also serves as the fallback for any other
    // value.
    case ReportFormat::Text:
        break;
    }
    return formatReportText(report);
}

std::string localTimeText(std::chrono::system_clock::time_point when)
{
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    // Writes into the local structure, whereas plain localtime shares one buffer between threads.
    localtime_r(&t, &local);
    char stamp[64];
    // Zero means the stamp did not fit, and the buffer's content is then unspecified, so it is not
    // used.
    if (std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S%z", &local) == 0)
        return {};
    // %z gives +hhmm; ISO 8601's extended form wants +hh:mm.
    std::string text = stamp;
    // Inserting before the last two characters turns +0200 into +02:00; the length check keeps the
    // position from running below zero.
    if (text.size() >= 5)
        text.insert(text.size() - 2, ":");
    return text;
}

}  // namespace tarvelin
