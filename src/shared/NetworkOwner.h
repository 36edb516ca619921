// NetworkOwner: who runs the network an address is in (its origin AS, the AS's name), where the
// answer came from, and the one-line text a window or a report shows for it.
#pragma once

#include "shared/TextCatalog.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tarvelin {

// Which source answered.
enum class OwnerSource : uint8_t {
    Dns,       // the TXT records of origin(6).asn.cymru.com and ASnnn.asn.cymru.com
    Database,  // the offline location database (libloc)
};

struct NetworkOwner {
    uint32_t asn = 0;             // the origin AS; never 0 in an answer
    // Every origin AS announced for the prefix, lowest first (asn is one of them). More than one
    // when the prefix has several origins: asn is then the lowest of the longest prefix's.
    std::vector<uint32_t> origins;
    std::string prefix;           // the announced prefix ("192.0.2.0/24"); may be empty
    std::string country;          // two letters, may be empty
    std::string asName;           // the short name ("EXAMPLE-NET"); empty when unknown
    std::string asDescription;    // the name's whole text ("EXAMPLE-NET - Example Networks, US")
    OwnerSource source = OwnerSource::Dns;  // where the AS number came from

    friend bool operator==(const NetworkOwner&, const NetworkOwner&) = default;
};

// How a lookup ended.
enum class OwnerStatus : uint8_t {
    Found,      // owner holds the answer
    Skipped,    // the address has no owner to ask about (private, loopback, CGNAT, ...)
    NotFound,   // DNS said there is no such record and the offline database has none either
    Failed,     // no usable DNS answer (time-out, server failure, a rejected answer) and the
                // offline database has none: worth asking again later
    Abandoned,  // the caller walked away (CancelSignal) before the answer came
};

struct OwnerAnswer {
    OwnerStatus status = OwnerStatus::Failed;
    NetworkOwner owner;  // only with Found

    bool found() const { return status == OwnerStatus::Found; }
    friend bool operator==(const OwnerAnswer&, const OwnerAnswer&) = default;
};

// "AS 64500 EXAMPLE-NET", "AS 64500" without a name; empty for no answer.
std::string networkOwnerText(const OwnerAnswer& answer);
std::string networkOwnerText(const NetworkOwner& owner);
// The network in a few lines for the host information window ("\n" between them):
//   Network: AS 64500 EXAMPLE-NET (EXAMPLE-NET - Example Networks, US)
//   Prefix: 192.0.2.0/24, country US
//   Found through DNS
// In the catalog's language.
std::string networkOwnerDetails(const NetworkOwner& owner, const TextCatalog& texts = englishTexts());
// "DNS" or "offline database", for the report's line on where the networks came from.
std::string ownerSourceText(OwnerSource source);
// "found", "skipped", "not found", "failed", "abandoned".
std::string ownerStatusText(OwnerStatus status);

}  // namespace tarvelin
