// DNS lookup: a name to its official name and first address, or a dotted address to its name;
// the pair becomes the one row of the results list.
#include "probes/DnsLookup.h"

#include "app/StringTable.h"
#include "app/WindowPort.h"
#include "poll/PollEngine.h"
#include "probes/NameService.h"

namespace tarvelin {

namespace {
constexpr unsigned kDnsLookupFailed = 11021;
}

unsigned LookupHost(WindowPort& window, const std::string& host)
{
    // The list is emptied below, so the poll thread has to let go of it first (as the toolbar's
    // Poll command stops it: over the whole list).
    PollState& poll = pollState();
    if (poll.running()) {
        poll.FirstRow = 0;
        poll.LastRow = -1;
        TogglePolling(window);
    }

    std::string name;
    std::string address;
    if (const auto dotted = parseDottedAddress(host)) {
        auto found = lookupAddress(*dotted);
        if (!found)
            return kDnsLookupFailed;
        name = std::move(*found);
        address = dottedText(*dotted);
    } else {
        auto found = lookupName(host);
        if (!found || found->addresses.empty())
            return kDnsLookupFailed;
        // The resolver's official name, which may differ from the text typed (an alias).
        name = found->officialName.empty() ? host : std::move(found->officialName);
        address = dottedText(found->addresses.front());
    }

    // Only a lookup that succeeded replaces the rows.
    const std::string row = formatText(text::kDnsRow, {name, address});
    window.invoke([&] {
        window.clearRows();
        window.addResultRow(row, -1);
    });
    return 0;
}

}  // namespace tarvelin
