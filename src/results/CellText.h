// The list's cell texts, made from a row's numbers and names at the last moment, and the rows
// the probes add: the one place that knows how a row reads.
#pragma once

#include "results/Columns.h"
#include "results/ResultRow.h"

#include <string>
#include <string_view>

namespace tarvelin {

// Column k of the row as the list shows it (at most 259 bytes); column 8 is the jitter, which
// only the list shows, column 9 the network's owner (empty until it is known).
std::string cellText(const ResultRow& row, int column);
// The Host Name cell without the blank behind the name: what a verdict or a menu calls the row.
std::string hostNameText(const ResultRow& row);
// The row's address as every text shows it: its placeholder on a row masked for sharing.
std::string addressText(const ResultRow& row);
// A jitter as the list shows it: "%.1fms".
std::string jitterText(double jitterMs);

// The Host Name cell's text for a name from outside: the unknown-host marker when empty, and a
// blank for every control character (it would split the row).
std::string hostNameCell(std::string_view name);

// The row of an answered Ping: name (empty: the unknown-host marker), address and time.
ResultRow makePingRow(std::string_view name, const IpAddress& address, uint32_t roundTripMs);
// A traceroute hop; an unspecified address is a hop that never answered.
ResultRow makeHopRow(std::string_view name, const IpAddress& address, uint16_t hop, uint32_t roundTripMs);
// The DNS lookup's row: the name as the resolver gave it and the address.
ResultRow makeDnsRow(std::string_view name, const IpAddress& address);

}  // namespace tarvelin
