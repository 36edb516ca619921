// Cell texts: what a row was made with, overlaid by what polling measured.
#include "results/CellText.h"

#include "shared/RatingScale.h"
#include "shared/OutsideText.h"
#include "shared/StringTable.h"

#include <algorithm>
#include <cstdio>

namespace tarvelin {

namespace {

// The cells show every count with "%d", as the list always has.
std::string decimal(uint32_t value) { return std::to_string(static_cast<int32_t>(value)); }
std::string milliseconds(uint32_t value) { return decimal(value) + "ms"; }

// The Hop cell: a Ping row keeps one blank there, a DNS row nothing.
std::string hopCell(const ResultRow& row)
{
    switch (row.kind) {
    case RowKind::Ping:
        return " ";
    case RowKind::Hop:
        return std::to_string(row.hop);
    case RowKind::Dns:
        break;
    }
    return {};
}

// A hop that never answered has no time: "0ms" there would read as a perfect hop.
std::string createdTime(const ResultRow& row)
{
    return row.createdTimeMs && !row.silent ? std::to_string(*row.createdTimeMs) + "ms" : std::string();
}

// A Ping or hop row has always been one line of at most 259 bytes ("name \taddress \thop\ttime"):
// a reverse name may be as long as 255 characters, so the name is cut until the whole line fits,
// before a whole UTF-8 character.
std::string fittedName(const ResultRow& row)
{
    // The DNS lookup's row shows the name as the resolver gave it, control characters and all
    // (a cell of its own, never cut as a line).
    if (row.kind == RowKind::Dns)
        return validUtf8(row.hostName);
    std::string name = hostNameCell(row.hostName);
    const size_t line = name.size() + 2 + addressText(row).size() + 2 + hopCell(row).size() + 1 +
                        createdTime(row).size();
    if (line > kMaxCellText)
        name = cutText(name, name.size() - std::min(name.size(), line - kMaxCellText));
    return name;
}

// The rating lamp of an answered echo: its time's rating (a reply within the first millisecond
// reads 0 ms but is a reply).
int answeredIcon(uint32_t roundTripMs) { return timeRating(roundTripMs); }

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

std::string hostNameText(const ResultRow& row) { return fittedName(row); }

std::string addressText(const ResultRow& row)
{
    return row.addressPlaceholder.empty() ? row.address.text() : row.addressPlaceholder;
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
    switch (column) {
    case column::kHostName:
        return cutText(fittedName(row) + " ");
    case column::kAddress:
        return cutText(addressText(row) + " ");
    case column::kHop:
        return hopCell(row);
    case column::kPingTime:
        return row.pingTimeMs ? milliseconds(*row.pingTimeMs) : createdTime(row);
    case column::kPingAvg:
        return row.averageMs ? milliseconds(*row.averageMs) : std::string();
    case column::kLoss:
        return row.polled ? std::to_string(row.lossPercent) + "%" : std::string();
    case column::kPackets:
        return row.polled ? decimal(row.counts.received) + " / " + decimal(row.counts.sent) : std::string();
    case column::kBestWorst:
        return row.hasBestWorst ? milliseconds(row.counts.best) + " / " + milliseconds(row.counts.worst)
                                : std::string();
    case column::kJitter:
        return row.jitterMs ? jitterText(*row.jitterMs) : std::string();
    case column::kNetwork:
        return row.owner ? networkOwnerText(*row.owner) : std::string();
    default:
        return {};
    }
}

ResultRow makePingRow(std::string_view name, const IpAddress& address, uint32_t roundTripMs)
{
    ResultRow row;
    row.kind = RowKind::Ping;
    row.address = address;
    row.hostName = validUtf8(name);
    row.createdTimeMs = roundTripMs;
    row.icon = answeredIcon(roundTripMs);
    return row;
}

ResultRow makeHopRow(std::string_view name, const IpAddress& address, uint16_t hop, uint32_t roundTripMs)
{
    const bool silent = address.isUnspecified();
    ResultRow row;
    row.kind = RowKind::Hop;
    // A hop without a reply shows the unspecified address of IPv4, as it always has.
    row.address = silent && !address.isV6() ? IpAddress::fromV4(0) : address;
    row.hostName = validUtf8(name);
    row.hop = hop;
    row.silent = silent;
    row.createdTimeMs = roundTripMs;
    // A hop without a reply has time 0: the no-reply lamp.
    row.icon = silent ? kNoReplyIcon : answeredIcon(roundTripMs);
    return row;
}

ResultRow makeDnsRow(std::string_view name, const IpAddress& address)
{
    ResultRow row;
    row.kind = RowKind::Dns;
    row.address = address;
    row.hostName = validUtf8(name);
    return row;
}

}  // namespace tarvelin
