// DNS lookup: a name to its official name and first address, or a dotted address to its name;
// the pair becomes the one row of the results list.
#include "commands/DnsLookup.h"

#include "shared/StatusCodes.h"

#include "shared/WindowPort.h"
#include "poll/PollEngine.h"
#include "probes/NameService.h"
#include "results/CellText.h"
#include "results/ResultsTable.h"

namespace tarvelin {

namespace {
constexpr unsigned kDnsLookupFailed = kStatusDnsLookupFailed;
}

unsigned LookupHost(WindowPort& window, const std::string& host, const CancelSignal* cancel)
{
    // The list is emptied below, so polling stops first (as the toolbar's Poll command stops it:
    // over the whole list).
    StopPolling(window);

    std::string name;
    IpAddress address;
    if (const auto literal = parseAddress(host)) {
        AddressLookupAnswer found = lookupAddress(*literal, cancel);
        if (!found.name)
            return kDnsLookupFailed;
        name = std::move(*found.name);
        address = *literal;
    } else {
        NameLookupAnswer answer = lookupName(host, cancel);
        auto& found = answer.found;
        if (!found || found->addresses.empty())
            return kDnsLookupFailed;
        // The resolver's official name, which may differ from the text typed (an alias).
        name = found->officialName.empty() ? host : std::move(found->officialName);
        address = found->addresses.front();
    }

    // Only a lookup that succeeded replaces the rows.
    std::vector<ResultRow> rows;
    rows.push_back(MakeDnsRow(name, address));
    window.results().assign(std::move(rows));
    return 0;
}

}  // namespace tarvelin
