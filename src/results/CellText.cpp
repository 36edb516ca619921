// Cell texts: the cells a row was made with, overlaid by what polling measured.
#include "results/CellText.h"

#include "shared/RatingScale.h"
#include "shared/RowText.h"
#include "shared/StringTable.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace tarvelin {

namespace {

// The cells show every count with "%d", as the list always has.
std::string decimal(uint32_t value) { return std::to_string(static_cast<int32_t>(value)); }
std::string milliseconds(uint32_t value) { return decimal(value) + "ms"; }

// A row made from a template with the name first. A reverse name may be as long as 255
// characters, which would take the row past the longest text a cell can hold: the name is cut
// so that the whole row fits.
ResultRow fromTemplate(RowKind kind, std::string_view templ, std::string name, std::string_view address,
                       std::string_view hop, std::string_view time)
{
    auto format = [&] {
        if (kind == RowKind::Dns)
            return formatText(templ, {name, address});
        return hop.empty() ? formatText(templ, {name, address, time}) : formatText(templ, {name, address, hop, time});
    };
    std::string text = format();
    // (The DNS row was never cut as a whole: each of its two cells is cut on its own.)
    if (kind != RowKind::Dns && text.size() > kMaxCellText) {
        // Cut before a whole character: half of a UTF-8 sequence would show as a broken one.
        name = cutText(name, name.size() - std::min(name.size(), text.size() - kMaxCellText));
        text = format();
    }
    ResultRow row;
    row.kind = kind;
    const std::vector<std::string> fields = splitRowText(text);
    for (size_t c = 0; c < fields.size() && c < row.created.size(); ++c)
        row.created[c] = fields[c];
    return row;
}

// The rating lamp of an answered echo. A reply within the first millisecond reads 0 ms but is
// a reply, so it gets the lamp of 1 ms rather than the no-reply lamp.
int answeredIcon(uint32_t roundTripMs) { return ratingIcon(std::max<uint32_t>(roundTripMs, 1)); }

}  // namespace

std::string hostNameCell(std::string_view name)
{
    if (name.empty())
        return std::string(text::kUnknownHost);
    std::string cell = validUtf8(name);
    for (char& c : cell)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = ' ';
    return cell;
}

std::string jitterText(double jitterMs)
{
    // One decimal: on a fast route the jitter is a fraction of a millisecond, and that is what
    // tells a steady link from a shaky one.
    char text[32];
    std::snprintf(text, sizeof text, "%.1fms", std::min(jitterMs, 99999.0));
    return text;
}

std::string cellText(const ResultRow& row, int column)
{
    if (column == kListColumnCount - 1)
        return row.jitterMs ? jitterText(*row.jitterMs) : std::string();
    if (column < 0 || column >= kColumnCount)
        return {};
    const std::string& created = row.created[size_t(column)];
    switch (column) {
    case 3:
        return row.pingTimeMs ? milliseconds(*row.pingTimeMs) : created;
    case 4:
        return row.averageMs ? milliseconds(*row.averageMs) : created;
    case 5:
        return row.polled ? std::to_string(row.lossPercent) + "%" : created;
    case 6:
        return row.polled ? decimal(row.counts.received) + " / " + decimal(row.counts.sent) : created;
    case 7:
        return row.hasBestWorst ? milliseconds(row.counts.best) + " / " + milliseconds(row.counts.worst) : created;
    default:
        return created;
    }
}

ResultRow makePingRow(std::string_view name, const IpAddress& address, uint32_t roundTripMs)
{
    ResultRow row = fromTemplate(RowKind::Ping, text::kPingRow, hostNameCell(name), address.text(), {},
                                 std::to_string(roundTripMs));
    row.address = address;
    row.hostName = validUtf8(name);
    row.icon = answeredIcon(roundTripMs);
    return row;
}

ResultRow makeHopRow(std::string_view name, const IpAddress& address, uint16_t hop, uint32_t roundTripMs)
{
    const bool silent = address.isUnspecified();
    // A hop without a reply shows the unspecified address of IPv4, as it always has.
    const IpAddress shown = silent && !address.isV6() ? IpAddress::fromV4(0) : address;
    ResultRow row = fromTemplate(RowKind::Hop, text::kHopRow, hostNameCell(name), shown.text(), std::to_string(hop),
                                 std::to_string(roundTripMs));
    row.address = shown;
    row.hostName = validUtf8(name);
    row.hop = hop;
    row.silent = silent;
    // A hop without a reply has time 0: the no-reply lamp.
    row.icon = silent ? ratingIcon(0) : answeredIcon(roundTripMs);
    return row;
}

ResultRow makeDnsRow(std::string_view name, const IpAddress& address)
{
    const std::string valid = validUtf8(name);
    ResultRow row = fromTemplate(RowKind::Dns, text::kDnsRow, valid, address.text(), {}, {});
    row.address = address;
    row.hostName = valid;
    return row;
}

}  // namespace tarvelin
