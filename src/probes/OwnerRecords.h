// OwnerRecords: the DNS side of the network owner lookup without any network: the query names
// (origin.asn.cymru.com, origin6.asn.cymru.com, ASnnn.asn.cymru.com) and careful parsing of the
// answers, which are outside text: every length is checked, and anything odd rejects the whole
// answer rather than reaching the window.
//
//   origin:  "64500 | 192.0.2.0/24 | US | arin | 2006-01-01"     (several ASes: "64500 64501 | ...")
//   AS name: "64500 | US | arin | 2006-01-01 | EXAMPLE-NET - Example Networks, US"
#pragma once

#include "shared/NetworkOwner.h"
#include "shared/IpAddress.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

// Limits of what is taken from an answer.
inline constexpr size_t kMaxTxtRecordText = 255;  // one record's strings put together
inline constexpr size_t kMaxTxtRecords = 16;      // TXT records of the name in one answer
inline constexpr size_t kMaxAsNameText = 200;     // the AS name record's name field
inline constexpr size_t kMaxAsShortName = 64;     // the short name before " - "
inline constexpr size_t kMaxOrigins = 16;         // origin ASes of one prefix

// "10.2.0.192.origin.asn.cymru.com" for 192.0.2.10, the 32 nibbles of an IPv6 address reversed
// before "origin6.asn.cymru.com"; an IPv4-mapped address is asked as its IPv4 address. Empty for
// no address.
std::string originQueryName(const IpAddress& address);
// "AS64500.asn.cymru.com".
std::string asNameQueryName(uint32_t asn);

// The TXT records (each record's character strings put together) that a DNS answer message holds
// for queryName, in the message's order. Empty when the answer has none (NXDOMAIN, no data). None
// when the message is rejected: malformed, not an answer, an error other than "no such name",
// or a record that is too long, holds a byte outside printable ASCII, or comes in too great a
// number.
std::optional<std::vector<std::string>> txtRecordsOfAnswer(const uint8_t* message, size_t size,
                                                           std::string_view queryName);

struct OriginRecord {
    std::vector<uint32_t> asns;  // as listed
    IpAddress network;           // the prefix's first address
    int prefixLength = 0;
    std::string country;         // "" or two capital letters
    std::string registry;        // "arin", "ripencc", ... (lower-case letters, may be empty)
    std::string allocated;       // "2006-01-01" (may be empty)
};
// One origin record; none when any field is malformed (an AS of 0 or above 2^32 - 1, a prefix
// that is no prefix, a country that is not two capitals, ...).
std::optional<OriginRecord> parseOriginRecord(std::string_view text);

struct AsNameRecord {
    uint32_t asn = 0;
    std::string country;
    std::string registry;
    std::string allocated;
    std::string shortName;    // "EXAMPLE-NET": before " - ", else the name less its ", CC" end
    std::string description;  // the name field as it came
};
std::optional<AsNameRecord> parseAsNameRecord(std::string_view text);

// The owner of address from the origin records of its answer: of the records whose prefix holds
// the address, the longest prefix, and of its ASes the lowest (origins lists them all, lowest
// first). Records that do not parse, or whose prefix does not hold the address, are left out;
// none when no record is left. asName is not filled (that is the second query).
std::optional<NetworkOwner> ownerOfOriginRecords(const std::vector<std::string>& records,
                                                 const IpAddress& address);
// The name of asn from the AS name query's records: the first record that parses and names that
// AS; none otherwise.
std::optional<AsNameRecord> asNameOfRecords(const std::vector<std::string>& records, uint32_t asn);

// Whether prefixLength bits of network and address agree (same family).
bool prefixHolds(const IpAddress& network, int prefixLength, const IpAddress& address);

}  // namespace tarvelin
