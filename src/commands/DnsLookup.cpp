// DNS lookup: a name to its official name and first address of each family, or an address to its
// name; each pair becomes a row of the results list (two for a dual-stack name).
#include "commands/DnsLookup.h"

#include "shared/StatusCodes.h"

#include "shared/WindowPort.h"
#include "poll/PollEngine.h"
#include "probes/NameService.h"
#include "results/CellText.h"
#include "results/ResultsTable.h"

#include <algorithm>
#include <vector>

namespace tarvelin {

namespace {
constexpr unsigned kDnsLookupFailed = kStatusDnsLookupFailed;
}

unsigned lookupHost(WindowPort& window, const std::string& host, const CancelSignal* cancel)
{
    // The list is emptied below, so polling stops first (as the toolbar's Poll command stops it:
    // over the whole list).
    stopPolling(window);

    std::string name;
    std::vector<IpAddress> addresses;
    if (const auto literal = parseAddress(host)) {
        AddressLookupAnswer found = lookupAddress(*literal, cancel);
        if (!found.name)
            return kDnsLookupFailed;
        name = std::move(*found.name);
        addresses.push_back(*literal);
    } else {
        NameLookupAnswer answer = lookupName(host, cancel);
        auto& found = answer.found;
        if (!found || found->addresses.empty())
            return kDnsLookupFailed;
        // The resolver's official name, which may differ from the text typed (an alias).
        name = found->officialName.empty() ? host : std::move(found->officialName);
        // A dual-stack name shows the address each family would be pinged at: the first of
        // each, in the resolver's order, so the first row is the one Ping takes.
        for (const IpAddress& a : found->addresses)
            if (std::none_of(addresses.begin(), addresses.end(),
                             [&](const IpAddress& b) { return b.family() == a.family(); }))
                addresses.push_back(a);
    }

    // Only a lookup that succeeded replaces the rows.
    std::vector<ResultRow> rows;
    for (const IpAddress& a : addresses)
        rows.push_back(makeDnsRow(name, a));
    window.results().assign(std::move(rows));
    return 0;
}

}  // namespace tarvelin
